// Prints the five texts that the native engine gives for each request read
// from standard input: one request a line, its 13 texts (mark, full mark,
// the eleven thresholds in cascade order) separated by tabs; one line out
// each, the percentage, grade, CGPA, comment and class separated by tabs,
// empty where the engine gives none. With --escaped, a request's texts may
// hold tabs and line feeds written as \t and \n, and a backslash as \\.
#include "grading/grading.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Unescaped(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return plain;
}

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

int main(int argc, char** argv) {
    const bool escaped = argc > 1 && std::string_view(argv[1]) == "--escaped";
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> fields = Fields(line);
        if (escaped)
            for (std::string& field : fields) field = Unescaped(field);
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
