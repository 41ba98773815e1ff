// Parsing a long key script: the time it takes in proportion to its length,
// and the memory its items hold, as bytes a key. Plain digits are what a long
// script is nearly made of; the mixed script puts an Enter and a wait after
// every ten digits, and the kana script takes three bytes of text a key.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "key_script.h"

namespace {

constexpr std::size_t ScriptBytes = std::size_t{16} << 20;

std::string repeated(std::string_view unit) {
    std::string text;
    text.reserve(ScriptBytes + unit.size());
    while (text.size() < ScriptBytes) {
        text += unit;
    }
    return text;
}

void parse_script(benchmark::State& state, std::string const& text) {
    std::size_t items = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        auto const parsed =
            runtime::headless::parse_key_script(text, runtime::headless::ScriptLayout::Lines);
        if (!parsed.error.empty()) {
            state.SkipWithError(parsed.error.c_str());
            return;
        }
        items = parsed.script.size();
        held = parsed.script.bytes_held();
        benchmark::DoNotOptimize(held);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["items"] = static_cast<double>(items);
    state.counters["bytes_per_item"] = static_cast<double>(held) / static_cast<double>(items);
}

void BM_key_script_16_mib_of_digits(benchmark::State& state) {
    parse_script(state, repeated("0123456789"));
}
BENCHMARK(BM_key_script_16_mib_of_digits)->Unit(benchmark::kMillisecond);

void BM_key_script_16_mib_mixed(benchmark::State& state) {
    parse_script(state, repeated("0123456789{Enter}{wait 0.5}\n"));
}
BENCHMARK(BM_key_script_16_mib_mixed)->Unit(benchmark::kMillisecond);

void BM_key_script_16_mib_of_kana(benchmark::State& state) {
    parse_script(state, repeated("あいうえお"));
}
BENCHMARK(BM_key_script_16_mib_of_kana)->Unit(benchmark::kMillisecond);

}  // namespace
