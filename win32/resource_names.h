#pragma once

// The names of the program file's resources, shared by its resource script
// and its code.
#define KESTAVO_ICON 1
// The baked pictures are RCDATA resources named by the picture's name in
// assets/ in capitals, each other character an underscore ("BANNER",
// "FIRM_LOGO_PRESSED_2X" for firm-logo-pressed@2x).
