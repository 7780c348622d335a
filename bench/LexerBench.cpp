// Line reader plus tokenizer over a generated 10 MB text, against a plain memchr line
// split of the same buffer. Compare the bytes_per_second of the two; the lexer run
// also reports vs_memchr, its throughput as a share of a memchr split in the same
// process. Both sides get the same statistic: each iteration times one full lexer
// pass and then one memchr pass, and the counter divides the fastest memchr pass by
// the fastest lexer pass. A mean on one side and a minimum on the other would charge
// every preemption of a busy machine to the lexer alone.
#include "core/PLexer.h"
#include "core/PTokenizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>

namespace
{
const std::string& TextData()
{
    static const std::string text = []
    {
        std::string out;
        out.reserve(10u << 20);
        int i = 0;
        while (out.size() < (10u << 20))
        {
            if (i % 50 == 0)
                out += "[section_" + std::to_string(i) + "]\r\n";
            if (i % 20 == 0)
                out += "// a comment line\r\n\r\n";
            out += "object_" + std::to_string(i) + ", 1.5, -2.25, 300, \"quoted, text\", end\r\n";
            ++i;
        }
        return out;
    }();
    return text;
}

size_t SplitLines(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    size_t lines = 0;
    while (p < end)
    {
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', end - p));
        ++lines;
        p = feed ? feed + 1 : end;
    }
    return lines;
}

// The tokenizer copies the text it splits, so it is handed the lexer's view of the line:
// each line is copied once.
size_t LexAndSplitFields(const std::string& text)
{
    CPLexer lexer(text.data(), static_cast<int32_t>(text.size()));
    std::string field;
    size_t fields = 0;
    while (lexer.NextLine())
    {
        CPTokenizer tokenizer(lexer.GetLine(), ",", true);
        while (tokenizer.NextToken(field))
            ++fields;
    }
    return fields;
}

double Seconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

void LexerAndTokenizer(benchmark::State& state)
{
    const std::string& text = TextData();
    double lexerSeconds = std::numeric_limits<double>::max();
    double memchrSeconds = std::numeric_limits<double>::max();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LexAndSplitFields(text));
        lexerSeconds = std::min(lexerSeconds, Seconds(std::chrono::steady_clock::now() - start));

        state.PauseTiming();
        const auto before = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SplitLines(text));
        memchrSeconds = std::min(memchrSeconds, Seconds(std::chrono::steady_clock::now() - before));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
    state.counters["vs_memchr"] = memchrSeconds / lexerSeconds;
}

void MemchrLineSplit(benchmark::State& state)
{
    const std::string& text = TextData();
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitLines(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
} // namespace

BENCHMARK(MemchrLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(LexerAndTokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
