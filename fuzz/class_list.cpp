#include "classlist/class_list.h"
#include "fuzz/fuzz_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

using classlist::Failure;

namespace {

class Quiet final : public classlist::Reporter {
  public:
    void notGraded(std::size_t line, classlist::Ungraded) override { FUZZ_CHECK(line >= 1); }
    void commaStoppedANumber(const classlist::CommaPlace& where) override {
        FUZZ_CHECK(!commaSeen);  // once at most
        commaSeen = true;
        if (where.in == classlist::CommaPlace::In::Row) FUZZ_CHECK(where.line >= 1);
    }
    bool commaSeen = false;
};

bool IsInputFailure(Failure::Kind kind) {
    return kind == Failure::Kind::UnknownColumn || kind == Failure::Kind::UnterminatedQuote ||
           kind == Failure::Kind::MisplacedQuote || kind == Failure::Kind::NoHeaderColumnName ||
           kind == Failure::Kind::EmptyList || kind == Failure::Kind::RowTooLong ||
           kind == Failure::Kind::NotText || kind == Failure::Kind::InvalidUtf16;
}

}  // namespace

// Input: a byte of choices (header or not, decimal comma, columns by name or
// number, one full mark or a column, summary), then the class list itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choices = data[0];
    const int fd = ::memfd_create("class-list", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, data + 1, size - 1) == ssize_t(size - 1));
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);

    classlist::Options options;
    options.input = "/proc/self/fd/";
    options.input += std::to_string(fd);
    options.output = "/dev/null";
    options.header = (choices & 1) == 0;
    options.decimalComma = (choices & 2) != 0;
    const bool byNumber = (choices & 4) != 0 || !options.header;
    const bool other = (choices & 16) != 0;
    options.markColumn = std::string_view(byNumber ? "2" : "Mark");
    if ((choices & 8) != 0)
        options.fullMarkColumn.emplace(std::string_view(byNumber || other ? "3" : "Out of"));
    else
        options.fullMark.emplace(std::string_view(other ? "7,5" : "100"));
    options.summary = (choices & 32) != 0;
    if ((choices & 64) != 0) options.delimiter.emplace(1, ';');

    Quiet reporter;
    const auto outcome = classlist::GradeClassList(options, reporter);
    ::close(fd);
    if (!outcome) {
        FUZZ_CHECK(IsInputFailure(outcome.error().kind));
        return 0;
    }
    FUZZ_CHECK(outcome->notGraded <= outcome->rows);
    if (outcome->summary) {
        const classlist::Summary& summary = *outcome->summary;
        const std::size_t graded =
            std::accumulate(summary.grades.begin(), summary.grades.end(), std::size_t(0));
        FUZZ_CHECK(graded + summary.notGraded == outcome->rows);
        FUZZ_CHECK(std::accumulate(summary.classes.begin(), summary.classes.end(),
                                   std::size_t(0)) == graded);
        FUZZ_CHECK(summary.percentages <= outcome->rows);
        if (summary.percentages > 0)
            FUZZ_CHECK(summary.lowest <= summary.median && summary.median <= summary.highest);
    }
    return 0;
}
