// Line reader plus tokenizer over a generated 10 MB text, against a plain memchr line
// split of the same buffer. Compare the bytes_per_second of the two.
#include "core/PLexer.h"
#include "core/PTokenizer.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

void LexerAndTokenizer(benchmark::State& state)
{
    const std::string& text = TextData();
    for (auto _ : state)
    {
        CPLexer lexer(text.data(), static_cast<int32_t>(text.size()));
        std::string line;
        std::string field;
        size_t fields = 0;
        while (lexer.ReadLine(line))
        {
            CPTokenizer tokenizer(line, ",", true);
            while (tokenizer.NextToken(field))
                ++fields;
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void MemchrLineSplit(benchmark::State& state)
{
    const std::string& text = TextData();
    for (auto _ : state)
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
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
} // namespace

BENCHMARK(MemchrLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(LexerAndTokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
