// The yardstick for kestavo-grade: EvaluateGrading called in a loop over
// the rows of a class list already in memory. Reads the list (untimed),
// then prints the seconds the loop took.
//
// usage: grading_loop LIST.csv FULL-MARK   (the mark in the last field)
#include "grading/grading.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: grading_loop LIST.csv FULL-MARK\n", stderr);
        return 2;
    }
    std::vector<std::string> marks;
    std::ifstream in(argv[1], std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();
        marks.push_back(line.substr(line.rfind(',') + 1));
    }
    marks.erase(marks.begin());  // the header

    grading::GradingInput input;
    input.fullMarkText = argv[2];
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        input.thresholdTexts[row] = scale.passingRows[row].defaultLowestMark;

    std::size_t graded = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& mark : marks) {
        input.markText.assign(mark);
        graded += grading::EvaluateGrading(input).grade.has_value();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, took.count());
    std::fwrite(text, 1, std::size_t(written.ptr - text), stdout);
    std::fputc('\n', stdout);
    return graded == marks.size() ? 0 : 1;
}
