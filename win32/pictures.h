#pragma once

// The window's pictures, baked by the build into the pixels the window
// draws and kept in the program file as resources: a start decodes no JPEG.

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace kestavo::win32 {

// A baked picture in the program file: 32-bit pixels, blue, green, red and
// one unused byte, row by row from the top, as a top-down DIB holds them.
struct Picture {
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;  // null: no such picture
    int scale = 1;                          // 2 for the doubled picture
    explicit operator bool() const { return pixels != nullptr; }
};

// The picture of that name in assets/ ("banner"), doubled ("banner@2x")
// where the window's DPI is above 96 and the program has it.
Picture LoadPicture(std::string_view name, unsigned dpi);

// Draws a picture at its natural size at the given DPI, its top-left corner
// at (x, y).
void DrawPicture(HDC dc, const Picture& picture, int x, int y, unsigned dpi);

// The picture's natural size in pixels at the given DPI.
SIZE NaturalSize(const Picture& picture, unsigned dpi);

}  // namespace kestavo::win32
