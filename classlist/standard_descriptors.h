#pragma once

// Process set-up that `main` does before anything else.

namespace classlist {

// Opens standard input, output and error on /dev/null where they are
// closed (as cron and `2>&-` leave them), so that no file the program opens
// takes their numbers and receives what was meant for the terminal. False
// where /dev/null cannot be opened. On Windows, standard input and output
// are put in binary mode.
bool OpenStandardDescriptors();

// Whether standard output is closed, asked before OpenStandardDescriptors
// puts /dev/null there: what is meant for it would go nowhere.
bool StandardOutputClosed();

}  // namespace classlist
