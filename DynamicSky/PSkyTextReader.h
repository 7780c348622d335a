#pragma once

#include "core/PFileReader.h"
#include "core/PLexer.h"
#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the sky's text files (skyscape, cloud group, cloud and weather files): one item a
// line, a label that is ignored and the values one blank apart. A value that is missing, and
// every line after the end of the file, reads as 0 or as an empty name.
class CPSkyTextReader
{
  public:
    explicit CPSkyTextReader(const std::string& fileName);

    bool IsLoaded() const { return loaded; }

    // Moves to the next line; answers false once the file is used up.
    bool NextLine();

    float Float(size_t value) const;
    int32_t Int(size_t value) const;
    const std::string& Name(size_t value) const;
    // Three floats from the given value on.
    plat::Vector3 Vector(size_t first = 0) const;

    // The line's integer taken as a count of items of `linesPerItem` lines each: below 0 it
    // is 0, and it never exceeds what the bytes after the line could hold, so a hostile count
    // cannot make a reader build items without end.
    int32_t Count(size_t value, int64_t linesPerItem) const
    {
        return Bound(Int(value), linesPerItem);
    }
    // The same limit for a count read earlier, against the bytes after this line.
    int32_t Bound(int64_t count, int64_t linesPerItem) const;

  private:
    CPFileReader file;
    CPLexer lexer{nullptr, 0};
    bool loaded = false;
    std::vector<std::string> values;
    int64_t remaining = 0;
};
