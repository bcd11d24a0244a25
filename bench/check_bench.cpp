// CheckNumber against the floor: the fastest plain mod-10 loop over sixteen
// ASCII digits, with no numeric test at all.
#include "check/cardcheck.h"
#include "tests/support/pinned_symbols.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using cardcheck::CheckNumber;
using cardcheck::pinned::kEnUs;

constexpr std::string_view kExample = "4539451203987356";

// Doubled digit, its digits added: 0 2 4 6 8 1 3 5 7 9.
constexpr std::array<int, 10> kDoubled{0, 2, 4, 6, 8, 1, 3, 5, 7, 9};

// Checks neither length nor content: the caller must pass at least sixteen characters, the first
// sixteen all digits, since each one indexes kDoubled directly.
bool FloorLuhn16(std::string_view digits) {
    int sum = 0;
    for (int i = 0; i < 16; i += 2) {
        // An even index is an odd position from the left, so the first of each pair is doubled:
        // "45" adds 8 + 5 = 13.
        sum += kDoubled[digits[i] - '0'] + (digits[i + 1] - '0');
    }
    return sum % 10 == 0;
}

void BM_Floor_16Digits(benchmark::State& state) {
    std::string_view text = kExample;
    for (auto _ : state) {
        // Makes the compiler assume the text may have changed, so the result cannot be computed
        // once and reused.
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(FloorLuhn16(text));
    }
}

void Check(benchmark::State& state, std::string_view text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(CheckNumber(text, kEnUs));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Check_16Digits(benchmark::State& state) { Check(state, kExample); }
// Misses the sixteen-digit shortcut, reads as a number, then fails on length.
void BM_Check_15Digits(benchmark::State& state) { Check(state, "453945120398735"); }
// Sixteen characters, but the first dash ends the digit test; the scan then takes that dash as a
// trailing sign and fails on the 4 after it.
void BM_Check_16NotANumber(benchmark::State& state) { Check(state, "4539-4512-039873"); }

const std::string kMegabyte(1 << 20, '7');
const std::string kMegabyteOfJunk = [] {
    std::string junk(1 << 20, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 2654435761u >> 13);
    junk[0] = '1';  // a digit first, so the scan does not stop at once
    return junk;
}();
// The leading blank skip consumes everything, and the missing mantissa gives NonNumeric.
const std::string kMegabyteOfBlanks(1 << 20, ' ');

void BM_Check_MegabyteOfDigits(benchmark::State& state) { Check(state, kMegabyte); }
void BM_Check_MegabyteOfJunk(benchmark::State& state) { Check(state, kMegabyteOfJunk); }
void BM_Check_MegabyteOfBlanks(benchmark::State& state) { Check(state, kMegabyteOfBlanks); }

// Registration only records each function; main runs them, after the strings above are built.
BENCHMARK(BM_Floor_16Digits);
BENCHMARK(BM_Check_16Digits);
BENCHMARK(BM_Check_15Digits);
BENCHMARK(BM_Check_16NotANumber);
BENCHMARK(BM_Check_MegabyteOfDigits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Check_MegabyteOfJunk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Check_MegabyteOfBlanks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
