// Save slot files: the input is read as a save. A save that reads whole must write a file
// that reads whole again and writes back the same bytes, so that loading and saving a slot
// changes nothing after the first time (names are cut at a zero byte, as the reader does).
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "core/PResult.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"
#include "game/PSaveFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace
{
std::optional<CPSaveFile> ReadSave(const FuzzTempFile& file, const uint8_t* data, size_t size)
{
    if (!file.Write(data, size))
        return std::nullopt;
    CPFileReader reader(file.path);
    if (Failed(reader.Load()))
        return std::nullopt;
    std::optional<CPSaveFile> save = CPSaveFile::ReadFrom(reader);
    FuzzCheck(!save || !reader.ReadPastEnd());
    return save;
}

std::vector<uint8_t> Written(const CPSaveFile& save)
{
    CPFileWriter writer("unused");
    save.WriteTo(writer);
    return writer.GetBuffer();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFile file("save");
    const std::optional<CPSaveFile> save = ReadSave(file, data, size);
    if (!save)
        return 0;
    const std::vector<uint8_t> first = Written(*save);
    FuzzCheck(first.size() <= size);
    const std::optional<CPSaveFile> again = ReadSave(file, first.data(), first.size());
    FuzzCheck(again.has_value());
    FuzzCheck(Written(*again) == first);
    return 0;
}
