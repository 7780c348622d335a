/*
 * Turns a text file held in memory into lines of blank-separated values. The constructor loads the
 * file and starts the lexer on its bytes; NextLine then moves on and refills the values that the
 * getters look up by position, so a line must be taken before its values are read.
 */
#include "DynamicSky/PSkyTextReader.h"

#include "core/PDator.h"
#include "core/PErrorLog.h"
#include "core/PTokenizer.h"

#include <algorithm>

namespace
{
// Name hands out a reference, so the empty answer needs an object that outlives the call.
const std::string kNoValue;
}

CPSkyTextReader::CPSkyTextReader(const std::string& fileName) : file(fileName)
{
    loaded = file.Load() >= 0;
    if (loaded)
        lexer = CPLexer(file.GetData(), file.GetLength());
    else // the sky goes on without it, but a strict run must hear of it
        GetErrorLog()->Write(0, "Could not read the sky file " + fileName);
}

bool CPSkyTextReader::NextLine()
{
    values.clear();
    if (!loaded || !lexer.NextLine())
    {
        remaining = 0;
        return false;
    }
    const std::string_view line = lexer.GetLine();
    // This subtraction works only while the line is a view into the file's own bytes, not a copy.
    remaining = file.GetData() + file.GetLength() - (line.data() + line.size());
    CPTokenizer tokenizer(line, " ");
    std::string token;
    tokenizer.NextToken(token); // the label
    while (tokenizer.NextToken(token))
        values.push_back(token);
    return true;
}

const std::string& CPSkyTextReader::Name(size_t value) const
{
    return value < values.size() ? values[value] : kNoValue;
}

float CPSkyTextReader::Float(size_t value) const
{
    return ParseFloat(Name(value));
}

int32_t CPSkyTextReader::Int(size_t value) const
{
    return ParseInt(Name(value));
}

plat::Vector3 CPSkyTextReader::Vector(size_t first) const
{
    return {Float(first), Float(first + 1), Float(first + 2)};
}

int32_t CPSkyTextReader::Bound(int64_t count, int64_t linesPerItem) const
{
    // Every line holds at least one byte.
    const int64_t most = remaining / std::max<int64_t>(linesPerItem, 1);
    // With 30 bytes left and 15 lines per item at most 2 items pass: a count of 1000 becomes 2,
    // and -5 becomes 0.
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, most));
}
