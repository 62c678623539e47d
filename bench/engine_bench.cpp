// Engine speed, each figure beside the standard-library call it builds on.
#include "grading/grading.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Doubles as the grading rules meet them and worse: integers, quotients of
// typed marks, their percentages, and arbitrary bit patterns.
std::vector<double> MixedDoubles() {
    // The fixed seed gives the same doubles on each run, so figures from two runs compare the same
    // work.
    std::mt19937_64 random(42);
    std::vector<double> values;
    // The size of the list ends the loop, not i, because a bit pattern that is not finite adds
    // nothing and costs another pass.
    for (int i = 0; values.size() < 4096; ++i) {
        // Quarter marks from 0 to 249.75, over a full mark of 1 to 200; the added 1 keeps the
        // divisor from being zero.
        const double mark = static_cast<double>(random() % 1000) / 4;
        const double full = static_cast<double>(random() % 200 + 1);
        switch (i % 4) {
            case 0:
                values.push_back(static_cast<double>(random() % 1000));
                break;
            case 1:
                values.push_back(mark / full);
                break;
            case 2:
                values.push_back(mark / full * 100);
                break;
            default: {
                // Any 64 bits make a double, among them infinities and NaNs, which are dropped
                // here; what is left reaches very large, very small and negative values.
                const double x = std::bit_cast<double>(static_cast<std::uint64_t>(random()));
                if (std::isfinite(x)) values.push_back(x);
            }
        }
    }
    return values;
}

// Built at the first call and then shared, so that the benchmarks that write doubles walk the same
// values in the same order.
const std::vector<double>& Doubles() {
    static const std::vector<double> values = MixedDoubles();
    return values;
}

const std::vector<std::string> kTypedTexts = {"87", "87.25", "1e5", "66.6666666666667"};

void BM_FormatGeneral(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = grading::FormatGeneral(Doubles()[i++ % Doubles().size()]);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatGeneral);

// The counterpart of BM_FormatGeneral: 15 significant digits, which with sign, point and exponent
// take at most 22 characters, so the buffer cannot overflow and the error code goes unread.
void BM_ToCharsGeneral15(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        char buffer[32];
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, Doubles()[i++ % Doubles().size()],
                          std::chars_format::general, 15);
        // Made into a string because FormatGeneral's result is one too; both loops then pay for
        // it.
        std::string text(buffer, written.ptr);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ToCharsGeneral15);

void BM_ParseLeadingNumber(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        auto value = grading::ParseLeadingNumber(kTypedTexts[i++ % kTypedTexts.size()]);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseLeadingNumber);

void BM_FromChars(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = kTypedTexts[i++ % kTypedTexts.size()];
        // from_chars leaves the value untouched when it fails, so it starts out defined.
        double value = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FromChars);

// The requests are made in full before the timed loop, which then goes round them and times the
// grading alone.
void BM_EvaluateGrading(benchmark::State& state) {
    std::vector<grading::GradingInput> requests;
    const std::pair<const char*, const char*> marks[] = {
        {"2", "3"}, {"34.8", "40"}, {"59.999", "100"}, {"97", "100"}, {"1", "800"}, {"45", "60"}};
    for (const auto& [mark, full] : marks) {
        grading::GradingInput input{mark, full, {}};
        for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
            input.thresholdTexts[row] =
                std::string(grading::GetGradeScale().passingRows[row].defaultLowestMark);
        requests.push_back(std::move(input));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        auto outcome = grading::EvaluateGrading(requests[i++ % requests.size()]);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_EvaluateGrading);

// What one grading request is measured against: one shortest to_chars of
// a double and one from_chars of the text written.
void BM_ToCharsAndFromChars(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        char buffer[32];
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, Doubles()[i++ % Doubles().size()]);
        double value = 0;
        // Reads up to where to_chars stopped, as it writes no terminating zero.
        auto read = std::from_chars(buffer, written.ptr, value);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ToCharsAndFromChars);

// One window request each, every mark different: six decimals out of
// 100, tenths out of 40, and marks and full marks of any size.
void BM_EvaluateGradingEveryMark(benchmark::State& state) {
    std::mt19937_64 random(31);
    std::vector<grading::GradingInput> requests(4096);
    for (grading::GradingInput& input : requests) {
        for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
            input.thresholdTexts[row] =
                std::string(grading::GetGradeScale().passingRows[row].defaultLowestMark);
        // From 0 to 100,000,000 inclusive, so that case 0 can reach 100.000000 exactly.
        const std::uint64_t mark = random() % 100'000'001;
        switch (state.range(0)) {
            case 0:
                // Adding 1,000,000 and cutting the first digit keeps the leading zeros of the
                // decimals: 5,000,042 gives "5." and "1000042" without its 1, so "5.000042".
                input.markText = std::to_string(mark / 1'000'000) + "." +
                                 std::to_string(1'000'000 + mark % 1'000'000).substr(1);
                input.fullMarkText = "100";
                break;
            case 1:
                // From 0.0 to 39.9: 1237 leaves 37 after % 400, hence "3", and its last digit
                // makes "3.7".
                input.markText = std::to_string(mark % 400 / 10) + "." + std::to_string(mark % 10);
                input.fullMarkText = "40";
                break;
            default:
                // The decimals are not padded, so they run to one, two or three digits: 1,000,005
                // gives "5.14". The mark may well exceed its full mark.
                input.markText =
                    std::to_string(mark % 1'000'000) + "." + std::to_string(mark % 997);
                input.fullMarkText = std::to_string(random() % 100'000 + 1);
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        auto outcome = grading::EvaluateGrading(requests[i++ % requests.size()]);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_EvaluateGradingEveryMark)->Arg(0)->Arg(1)->Arg(2);

// A pasted text of the given size: digits with a point, read straight
// through (arg 1 = 0), or digits with blanks among them (arg 1 = 1).
void BM_ParseLeadingNumberPasted(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    // Blanks come in pairs with a digit, so the text meets an even size exactly, as those
    // registered below are.
    std::string text = "7.";
    while (text.size() < size) text += state.range(1) ? "7 " : "7";
    for (auto _ : state) {
        auto value = grading::ParseLeadingNumber(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
// Each kind of text runs at 1 MiB and 10 MiB, which shows whether the time grows in step with the
// length.
BENCHMARK(BM_ParseLeadingNumberPasted)
    ->Args({1 << 20, 0})
    ->Args({10 << 20, 0})
    ->Args({1 << 20, 1})
    ->Args({10 << 20, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
