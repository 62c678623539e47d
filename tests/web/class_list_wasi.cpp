// The class-list library as the page will have it, run as kestavo-grade
// runs (a few of its options, and no messages: what went wrong is the
// failure's kind), so that a test can grade the same lists with both and
// compare what they write. Exit status 0, 1 where rows may be graded wrong,
// 2 on a failure.
#include "classlist/class_list.h"
#include "classlist/request.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The options in kestavo-grade's words; none where one is unknown.
std::optional<classlist::Options> OptionsOf(int argc, char** argv) {
    classlist::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--decimal-point") {
            options.decimalPoint = true;
        } else if (option == "--decimal-comma") {
            options.decimalComma = true;
        } else if (option == "--summary") {
            options.summary = true;
        } else if (!option.starts_with("-") || option == "-") {
            options.input = argv[i];
        } else if (!hasValue) {
            return std::nullopt;
        } else if (option == "-o" || option == "--output") {
            options.output = argv[++i];
        } else if (option == "--full-mark") {
            options.fullMarks.emplace_back(argv[++i]);
        } else if (option == "--full-mark-column") {
            options.fullMarkColumns.emplace_back(argv[++i]);
        } else if (option == "--mark") {
            options.marks.emplace_back(argv[++i]);
        } else if (option == "--thresholds") {
            options.thresholds = argv[++i];
        } else if (option == "--notes-csv") {
            options.notesCsv = argv[++i];
        } else if (option == "--sheet") {
            options.sheet = argv[++i];
        } else if (option == "--to") {
            options.to = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = OptionsOf(argc, argv);
    if (!options) {
        std::fputs("class_list_wasi: an option it does not know\n", stderr);
        return 2;
    }
    const auto request = classlist::MakeRequest(*options);
    const auto outcome = request ? classlist::GradeClassList(*request)
                                 : std::expected<classlist::Outcome, classlist::Failure>(
                                       std::unexpected(request.error()));
    if (!outcome) {
        std::fprintf(stderr, "class_list_wasi: failure of kind %d\n", int(outcome.error().kind));
        return 2;
    }
    return outcome->mayBeWrong() ? 1 : 0;
}
