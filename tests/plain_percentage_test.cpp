// The integer path of plain decimals beside the engine's double steps:
// random and boundary requests, each graded both ways, must give the same
// outcome to the bit. KESTAVO_DIFFERENTIAL_REQUESTS sets how many of each
// kind (10^6 by default; `make test-differential` runs 10^8 of each).

#include "grading/plain_percentage.h"
#include "grading/grading.h"
#include "tests/usual_scale.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace grading {
namespace {

using Thresholds = std::array<std::string, kPassingGradeCount>;

Thresholds UsualThresholds() {
    Thresholds texts;
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        texts[row] = kestavo::testing::kDefaultMarks[row];
    return texts;
}

// Thresholds with decimals, one a tie's neighbour and one past every
// double: the comparisons at their edges and a cascade that fails.
Thresholds OddThresholds() {
    return {"99.995", "90.005",
            "86.665", "83.33333333333333",
            "80.125", "76.99999999999999",
            "73.5",   "1e400",
            "66.67",  "62.5",
            "0.01"};
}

std::size_t RequestsOfEachKind() {
    if (const char* text = std::getenv("KESTAVO_DIFFERENTIAL_REQUESTS")) {
        std::size_t count = 0;
        std::from_chars(text, text + std::string_view(text).size(), count);
        if (count > 0) return count;
    }
    return 1'000'000;
}

// splitmix64: fast, and the same sequence everywhere.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

  private:
    std::uint64_t state_;
};

bool SameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameOutcome(const GradingOutcome& a, const GradingOutcome& b) {
    const auto sameGrade = [](const GradeResult& x, const GradeResult& y) {
        return x.gradeLetter == y.gradeLetter && x.cgpaText == y.cgpaText &&
               x.comment == y.comment && x.classText == y.classText;
    };
    if (a.percentageDisplay != b.percentageDisplay || a.noGrade != b.noGrade ||
        a.grade.has_value() != b.grade.has_value() ||
        a.percentage.has_value() != b.percentage.has_value())
        return false;
    if (a.grade && !sameGrade(*a.grade, *b.grade)) return false;
    if (a.percentage && !SameDouble(*a.percentage, *b.percentage)) return false;
    return SameDouble(a.shownPercentage, b.shownPercentage) && a.gradeRow == b.gradeRow &&
           a.classBand == b.classBand && SameDouble(a.cgpa, b.cgpa) && SameDouble(a.mark, b.mark) &&
           SameDouble(a.fullMark, b.fullMark);
}

std::string Describe(const GradingOutcome& outcome) {
    std::ostringstream out;
    out.precision(17);
    out << "display " << outcome.percentageDisplay.value_or("(none)") << ", percentage "
        << outcome.percentage.value_or(-1) << ", shown " << outcome.shownPercentage << ", grade "
        << (outcome.grade ? outcome.grade->gradeLetter : "(none)") << ", mark " << outcome.mark
        << ", full mark " << outcome.fullMark;
    return out.str();
}

// Grades requests both ways and counts those the integer path decides.
class Comparison {
  public:
    explicit Comparison(const Thresholds& thresholds) : scale_(thresholds) {}

    void check(std::string_view mark, std::string_view fullMark) {
        const GradingOutcome fast = scale_.evaluate(mark, fullMark);
        const GradingOutcome full = scale_.evaluateInFull(mark, fullMark);
        const bool decided = PlainPercentageOf(mark, fullMark).has_value();
        decided_ += decided;
        ++checked_;
        checkPlain(mark, fullMark, decided, full);
        if (SameOutcome(fast, full) || ++differing_ > 10) return;
        ADD_FAILURE() << "\"" << mark << "\" of \"" << fullMark << "\":\n  integer path "
                      << Describe(fast) << "\n  engine       " << Describe(full);
    }
    std::size_t decided() const { return decided_; }

  private:
    // evaluatePlain's figures, its text and its grade row's texts, as the
    // outcome they stand for; present wherever the integer path decides a
    // graded request.
    void checkPlain(std::string_view mark, std::string_view fullMark, bool decided,
                    const GradingOutcome& full) {
        const std::optional<PlainGrade> plain = scale_.evaluatePlain(mark, fullMark);
        if (plain.has_value() != (decided && full.grade.has_value())) {
            if (++differing_ <= 10)
                ADD_FAILURE() << "\"" << mark << "\" of \"" << fullMark << "\": evaluatePlain "
                              << (plain ? "decides" : "declines") << ", the engine "
                              << Describe(full);
            return;
        }
        if (!plain) return;
        GradingOutcome made;
        made.percentageDisplay = std::string(plain->displayText());
        made.percentage = plain->percentage;
        made.shownPercentage = plain->shown;
        made.gradeRow = plain->gradeRow;
        made.classBand = plain->classBand;
        made.cgpa = plain->cgpa;
        made.mark = plain->mark;
        made.fullMark = plain->fullMark;
        const ScaleGrade& grade = scale_.scale().grades[plain->gradeRow];
        made.grade = GradeResult{grade.label, grade.points, grade.comment, grade.classText};
        if (SameOutcome(made, full) || ++differing_ > 10) return;
        ADD_FAILURE() << "\"" << mark << "\" of \"" << fullMark << "\":\n  evaluatePlain "
                      << Describe(made) << "\n  engine        " << Describe(full);
    }

  public:
    std::size_t checked() const { return checked_; }

  private:
    PreparedScale scale_;
    std::size_t decided_ = 0, checked_ = 0, differing_ = 0;
};

// `digits` random digits (the first not 0 unless `leadingZeros`) with a
// point before the last `decimals` of them.
std::string Digits(Random& random, int digits, int decimals, bool leadingZeros = false) {
    std::string text;
    for (int i = 0; i < digits; ++i) {
        if (i == digits - decimals && decimals > 0) text += i == 0 ? "0." : ".";
        const char lowest = (i == 0 && !leadingZeros && decimals < digits) ? '1' : '0';
        text += char(lowest + random.below(std::uint64_t('9' - lowest + 1)));
    }
    return text;
}

std::string Whole(std::uint64_t value) {
    return std::to_string(value);
}

// value / 10^places as a text with exactly `places` decimals.
std::string Fixed(std::uint64_t value, int places) {
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view written(digits, std::size_t(end - digits));
    const std::size_t decimals = std::size_t(places);
    if (decimals == 0) return std::string(written);
    std::string text(written.size() <= decimals ? decimals + 1 - written.size() : 0, '0');
    text += written;
    return text.substr(0, text.size() - decimals) + "." + text.substr(text.size() - decimals);
}

using Kind = std::function<void(Random&, Comparison&)>;

struct RequestKind {
    const char* name;
    Kind make;
    bool mostlyPlain;  // the integer path should decide nearly all of them
};

const std::vector<RequestKind>& Kinds() {
    static const std::vector<RequestKind> kinds = {
        {"marks in tenths of a whole full mark",
         [](Random& r, Comparison& c) {
             const std::uint64_t full = 1 + r.below(200);
             c.check(Fixed(r.below(full * 10 + 1), 1), Whole(full));
         },
         true},
        {"every mark different, six decimals of 100",
         [](Random& r, Comparison& c) { c.check(Fixed(r.below(100'000'001), 6), "100"); }, true},
        {"marks and full marks of any digits",
         [](Random& r, Comparison& c) {
             const int markDigits = 1 + int(r.below(19));
             const int fullDigits = 1 + int(r.below(19));
             c.check(Digits(r, markDigits, int(r.below(std::uint64_t(markDigits) + 1)),
                            r.below(4) == 0),
                     Digits(r, fullDigits, int(r.below(std::uint64_t(fullDigits) + 1)),
                            r.below(4) == 0));
         },
         false},
        // A mark a few units of its last place from a threshold's share of
        // the full mark: percentages on and beside the thresholds.
        {"at the thresholds",
         [](Random& r, Comparison& c) {
             static const std::uint64_t kLowest[] = {97, 90, 87, 83, 80, 77, 73, 70, 67, 63, 60};
             const std::uint64_t full = 1 + r.below(500);
             const int places = int(r.below(8));
             const std::uint64_t unit = std::uint64_t(std::pow(10, places));
             const std::uint64_t exact = kLowest[r.below(11)] * full * unit;  // / 100
             const std::uint64_t step = r.below(5);
             const std::uint64_t nearby = exact / 100 + step >= 2 ? exact / 100 + step - 2 : step;
             c.check(Fixed(nearby, places), Whole(full));
         },
         true},
        // Full marks of 2s and 5s, where the 15th digit or the second
        // place falls on a half: the ties the engine decides.
        {"on halves",
         [](Random& r, Comparison& c) {
             static const char* const kFull[] = {"32",   "64",   "128",  "256",    "1024",
                                                 "3125", "1000", "2000", "0.0064", "8192",
                                                 "200",  "16",   "80",   "625",    "65536"};
             c.check(Fixed(r.below(100'000), int(r.below(4))), kFull[r.below(15)]);
         },
         false},
        // Quotients at the ends of the range taken, and numbers at 2^53.
        {"at the range's ends",
         [](Random& r, Comparison& c) {
             static const char* const kMarks[] = {
                 "1",        "0.0001",  "9999.99", "9007199254740992", "9007199254740993",
                 "999999.9", "1000000", "0.99999"};
             static const char* const kFull[] = {"10000",    "9999.9", "10000.1", "1",
                                                 "0.999999", "100000", "1e1",     "0.0100"};
             std::string mark = kMarks[r.below(8)];
             if (r.below(2) == 0) mark += char('0' + r.below(10));
             c.check(mark, kFull[r.below(8)]);
         },
         false},
        // Texts the integer path leaves to the engine.
        {"texts of other forms",
         [](Random& r, Comparison& c) {
             static const char* const kMarks[] = {"-5", "+5", " 5", "5 ",     "5e1", "5.5.5",
                                                  "",   ".",  "0",  "00.000", "5x",  "1,5"};
             static const char* const kFull[] = {"100", "0", "0.0", "-100",
                                                 "1e2", "",  "40 ", "12345678901234567890"};
             c.check(kMarks[r.below(12)], kFull[r.below(8)]);
         },
         false},
    };
    return kinds;
}

class PlainPercentageDifferential : public testing::TestWithParam<int> {};

TEST_P(PlainPercentageDifferential, EveryKindOfRequestAsTheEngineGradesIt) {
    const Thresholds thresholds = GetParam() == 0 ? UsualThresholds() : OddThresholds();
    const std::size_t count = RequestsOfEachKind();
    std::uint64_t seed = 31 + std::uint64_t(GetParam());
    for (const RequestKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        Random random(seed++);
        Comparison comparison(thresholds);
        for (std::size_t i = 0; i < count; ++i) kind.make(random, comparison);
        // The path must be taken, or the comparison shows nothing.
        if (kind.mostlyPlain) {
            EXPECT_GT(comparison.decided(), comparison.checked() * 9 / 10);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, PlainPercentageDifferential, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("UsualThresholds")
                                                    : std::string("OddThresholds");
                         });

// Which requests the integer path decides, and its texts where it does.
struct PlainCase {
    const char* mark;
    const char* fullMark;
    std::optional<std::string_view> display;  // none: left to the engine
};

class PlainPercentageCases : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainPercentageCases, DecidesWhatItCanExactly) {
    const PlainCase& c = GetParam();
    const std::optional<PlainPercentage> plain = PlainPercentageOf(c.mark, c.fullMark);
    ASSERT_EQ(plain.has_value(), c.display.has_value());
    if (plain) {
        EXPECT_EQ(std::string_view(plain->display, plain->displaySize), *c.display);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlainPercentageCases,
    testing::Values(PlainCase{"2", "3", "66.67 %"}, PlainCase{"34.8", "40", "87 %"},
                    PlainCase{"0", "40", "0 %"}, PlainCase{"59.999", "100", "60 %"},
                    PlainCase{"1", "700", "0.14 %"}, PlainCase{"007.50", "10.", "75 %"},
                    PlainCase{".5", "2", "25 %"}, PlainCase{"50", "0.5", "10000 %"},
                    PlainCase{"1", "6", "16.67 %"}, PlainCase{"99999", "1", "9999900 %"},
                    // 3.125 % and 12.345 %: the second place on a half.
                    PlainCase{"1", "32", std::nullopt}, PlainCase{"123.45", "1000", std::nullopt},
                    PlainCase{"1", "800", std::nullopt},
                    // Quotients outside the range taken.
                    PlainCase{"1", "100000", std::nullopt}, PlainCase{"1000000", "1", std::nullopt},
                    // Texts of other forms, and a full mark of 0.
                    PlainCase{"-5", "10", std::nullopt}, PlainCase{"5", "1e1", std::nullopt},
                    PlainCase{" 5", "10", std::nullopt}, PlainCase{"5", "0.00", std::nullopt},
                    PlainCase{"", "10", std::nullopt}, PlainCase{".", "10", std::nullopt},
                    PlainCase{"9007199254740993", "1", std::nullopt},
                    PlainCase{"12345678901234567890", "1", std::nullopt}));

}  // namespace
}  // namespace grading
