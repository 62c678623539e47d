// Runs the engine tests, optionally under a process locale given as
// --locale=NAME, to show that the process locale changes no result.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with("--locale=")) continue;
        const std::string name(argument.substr(std::string_view("--locale=").size()));
        if (std::setlocale(LC_ALL, name.c_str()) == nullptr) {
            std::fprintf(stderr, "locale %s is not available on this machine\n", name.c_str());
            return 2;
        }
#ifndef _WIN32
        // MinGW's C++ library knows the "C" locale alone; there the C
        // runtime's locale is the one a program can change.
        std::locale::global(std::locale(name));
#endif
        std::printf("running under locale %s, decimal point '%s'\n", name.c_str(),
                    std::localeconv()->decimal_point);
    }
    return RUN_ALL_TESTS();
}
