/*
 * Stores a player's progress as a binary file in the save folder and reads it back. Capture copies
 * the game data into a CPSaveFile, and Write passes it through WriteTo; Read loads a file and lets
 * ReadFrom rebuild the object in exactly the same field order. The format has no field tags, so
 * writer and reader must change together. Reading treats counts as doubtful and gives up the whole
 * save on damage, while ReadHeader is more lenient and fetches just the names and the time. An
 * empty file stands for a slot that is still free.
 */
#include "game/PSaveFile.h"

#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "core/PResult.h"
#include "game/PGameData.h"
#include "platform/clock/Clock.h"
#include "platform/fs/Path.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <tuple>

namespace
{
// Samples go to disk as they lie in memory, so a change to the layout of CPGhostSample also
// changes the file format.
constexpr int32_t kSampleBytes = static_cast<int32_t>(sizeof(CPGhostSample));

// Writes 16 bytes, low byte first on every machine. The day of the week comes before the day of
// the month.
void WriteTime(CPFileWriter& writer, const CPSaveTime& time)
{
    const uint16_t words[8] = {time.year, time.month,  time.dayOfWeek, time.day,
                               time.hour, time.minute, time.second,    time.milliseconds};
    for (uint16_t word : words)
    {
        const uint8_t bytes[2] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
        writer.Write(bytes, 2);
    }
}

CPSaveTime ReadTime(CPFileReader& reader)
{
    uint16_t words[8] = {};
    for (uint16_t& word : words)
    {
        uint8_t bytes[2] = {};
        reader.Read(bytes, 2);
        // The second byte is the high one: E8 07 in hexadecimal gives 07E8, the year 2024.
        word = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
    return {words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
}

// A string count that runs past the end would read as an empty text and hide the damage.
bool ReadCheckedString(CPFileReader& reader, std::string& text)
{
    const int32_t count = reader.ReadInt();
    if (reader.ReadPastEnd() || count < 0 || count > reader.GetLength() - reader.GetCursor())
        return false;
    // ReadString reads the count itself, so the cursor goes back over the four bytes just
    // examined.
    reader.SetCursor(reader.GetCursor() - 4);
    text = reader.ReadString();
    return true;
}

bool ReadRecord(CPFileReader& reader, CPLevelRecord& record)
{
    record.bestTime = reader.ReadFloat();
    record.state = reader.ReadInt();
    const int32_t count = reader.ReadInt();
    if (reader.ReadPastEnd() || count < 0)
        return false;
    // WriteTo leaves out the model name and samples when there are none, so nothing more may be
    // read for this record.
    if (count == 0)
        return true;
    if (!ReadCheckedString(reader, record.ghostModel))
        return false;
    // Checked before resize, so a damaged count cannot demand a huge allocation. Dividing the
    // remaining bytes, instead of multiplying the count, keeps the comparison from overflowing.
    if (count > (reader.GetLength() - reader.GetCursor()) / kSampleBytes)
        return false;
    record.ghostSamples.resize(static_cast<size_t>(count));
    reader.Read(record.ghostSamples.data(), count * kSampleBytes);
    return !reader.ReadPastEnd();
}

// The game folder ships the save folder; one removed by hand is made again.
bool SaveInFolder(CPFileWriter& writer)
{
    std::error_code ignored;
    // A failure here is not reported by itself; the result of saving alone decides.
    std::filesystem::create_directories(plat::ResolvePath(CPSaveFile::kFolder), ignored);
    return Succeeded(writer.Save());
}

std::string PathOf(const std::string& fileName)
{
    return std::string(CPSaveFile::kFolder) + fileName;
}
} // namespace

std::string CPSaveFile::SlotFileName(int32_t slot)
{
    return "save" + std::to_string(slot) + ".sav";
}

// For "save12.sav" reading starts at the 1 and stops at the dot, giving 12. The first four
// characters are not compared, and a name without a number gives 0, the same as slot 0.
int32_t CPSaveFile::SlotOfFileName(std::string_view name)
{
    constexpr size_t kDigitsAt = 4; // after "save"
    if (name.size() <= kDigitsAt)
        return 0;
    const char* first = name.data() + kDigitsAt;
    const char* last = name.data() + name.size();
    int32_t slot = 0;
    const auto [end, error] = std::from_chars(first, last, slot);
    // A number past 32 bits cannot be held: it is bounded at the nearest 32-bit limit.
    if (error == std::errc::result_out_of_range)
        return *first == '-' ? std::numeric_limits<int32_t>::min()
                             : std::numeric_limits<int32_t>::max();
    return end == first ? 0 : slot;
}

// Keeps a name from leading out of the save folder: separators, drive colons and two dots in a row
// are refused, even inside a name such as "a..b".
bool CPSaveFile::IsPlainFileName(std::string_view name)
{
    return !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.find(':') == std::string_view::npos;
}

// The time is not filled in here; the caller sets it separately.
CPSaveFile CPSaveFile::Capture(const CPGameData& data)
{
    CPSaveFile save;
    save.profileName = data.profileName;
    save.playerName = data.playerName;
    save.racesPassed = data.racesPassed;
    save.points = data.points;
    save.records = data.levelRecords;
    return save;
}

void CPSaveFile::WriteTo(CPFileWriter& writer) const
{
    writer.WriteString(profileName);
    writer.WriteString(playerName);
    WriteTime(writer, time);
    writer.WriteInt(racesPassed);
    writer.WriteInt(points);
    // The number of records is not stored. The reader expects as many as a new CPSaveFile holds,
    // so changing that number makes existing files unreadable.
    for (const CPLevelRecord& record : records)
    {
        writer.WriteFloat(record.bestTime);
        writer.WriteInt(record.state);
        const auto count = static_cast<int32_t>(record.ghostSamples.size());
        writer.WriteInt(count);
        if (count == 0)
            continue;
        writer.WriteString(record.ghostModel);
        writer.Write(record.ghostSamples.data(), count * kSampleBytes);
    }
}

std::optional<CPSaveFile> CPSaveFile::ReadFrom(CPFileReader& reader)
{
    CPSaveFile save;
    if (!ReadCheckedString(reader, save.profileName) || !ReadCheckedString(reader, save.playerName))
        return std::nullopt;
    save.time = ReadTime(reader);
    save.racesPassed = reader.ReadInt();
    save.points = reader.ReadInt();
    if (reader.ReadPastEnd())
        return std::nullopt;
    for (CPLevelRecord& record : save.records)
        if (!ReadRecord(reader, record))
            return std::nullopt;
    return save;
}

bool CPSaveFile::Write(const std::string& fileName) const
{
    CPFileWriter writer(PathOf(fileName));
    WriteTo(writer);
    return SaveInFolder(writer);
}

// Writes no content at all, which IsFree takes as a free slot and Read refuses.
bool CPSaveFile::WriteEmpty(const std::string& fileName)
{
    CPFileWriter writer(PathOf(fileName));
    return SaveInFolder(writer);
}

bool CPSaveFile::IsFree(const std::string& fileName)
{
    const std::filesystem::path path = plat::ResolvePath(PathOf(fileName));
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return true;
    // If the size cannot be read, file_size returns the largest value, not 0, so the file counts
    // as taken and is not overwritten by mistake. A folder of that name is not free either.
    return std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, error) == 0;
}

// Also true for an empty file, so a name can both exist and be free.
bool CPSaveFile::Exists(const std::string& fileName)
{
    return plat::IsRegularFile(plat::ResolvePath(PathOf(fileName)));
}

std::optional<CPSaveFile> CPSaveFile::Read(const std::string& fileName)
{
    CPFileReader reader(PathOf(fileName));
    if (Failed(reader.Load()) || reader.GetLength() == 0)
        return std::nullopt;
    return ReadFrom(reader);
}

// Gives nothing only when the file cannot be loaded or is empty. With damaged text the fields read
// so far are returned, so a list can still show the save; progress and records keep their
// defaults.
std::optional<CPSaveFile> CPSaveFile::ReadHeader(const std::string& fileName)
{
    CPFileReader reader(PathOf(fileName));
    if (Failed(reader.Load()) || reader.GetLength() == 0)
        return std::nullopt;
    CPSaveFile save;
    if (ReadCheckedString(reader, save.profileName) && ReadCheckedString(reader, save.playerName))
        save.time = ReadTime(reader);
    return save;
}

// Compares from the year down to the second and ignores milliseconds, so of two saves made within
// the same second neither is earlier.
bool CPSaveFile::IsEarlier(const CPSaveTime& a, const CPSaveTime& b)
{
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

CPSaveTime CPSaveFile::Now()
{
    const plat::LocalDateTime local = plat::LocalTime();
    const std::tm& date = local.date;
    const auto word = [](int value) { return static_cast<uint16_t>(value); };
    // The C library counts years from 1900 and months from 0: 124 and 0 become 2024 and 1. The
    // weekday stays as it is, with Sunday as 0.
    return {word(date.tm_year + 1900), word(date.tm_mon + 1),
            word(date.tm_wday),        word(date.tm_mday),
            word(date.tm_hour),        word(date.tm_min),
            word(date.tm_sec),         word(local.milliseconds)};
}
