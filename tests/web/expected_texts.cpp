// Prints the five texts that the native engine gives for each request read
// from standard input: one request a line, its 13 texts (mark, full mark,
// the eleven thresholds in cascade order) separated by tabs; one line out
// each, the percentage, grade, CGPA, comment and class separated by tabs,
// empty where the engine gives none.
#include "grading/grading.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() != 2 + grading::kPassingGradeCount) {
            std::cerr << "expected_texts: a request needs 13 texts, got " << fields.size() << '\n';
            return 2;
        }
        grading::GradingInput input{fields[0], fields[1], {}};
        for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
            input.thresholdTexts[row] = fields[2 + row];
        const grading::GradingOutcome outcome = grading::EvaluateGrading(input);
        const grading::GradeResult none;
        const grading::GradeResult& grade = outcome.grade ? *outcome.grade : none;
        std::cout << outcome.percentageDisplay.value_or("") << '\t' << grade.gradeLetter << '\t'
                  << grade.cgpaText << '\t' << grade.comment << '\t' << grade.classText << '\n';
    }
    return 0;
}
