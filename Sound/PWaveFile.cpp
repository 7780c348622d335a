#include "Sound/PWaveFile.h"

#include "Sound/PSoundErrors.h"
#include "core/PResult.h"
#include "platform/fs/Path.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr uint32_t kFourCCWave = plat::MakeFourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFourCCFmt = plat::MakeFourCC('f', 'm', 't', ' ');
constexpr uint32_t kFourCCFact = plat::MakeFourCC('f', 'a', 'c', 't');
constexpr uint32_t kFourCCData = plat::MakeFourCC('d', 'a', 't', 'a');
constexpr uint32_t kFormatFieldBytes = 16;
// "fact" is opened with an unknown count and closed with 0: the sample count is never filled in.
constexpr uint32_t kOpenFactValue = 0xFFFFFFFF;
constexpr uint32_t kClosedFactValue = 0;

uint16_t Le16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t Le32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, uint16_t(value));
    Put16(out, uint16_t(value >> 16));
}

plat::WaveFormat ParseFormatFields(const uint8_t* bytes)
{
    plat::WaveFormat format;
    format.formatTag = Le16(bytes);
    format.channels = Le16(bytes + 2);
    format.samplesPerSec = Le32(bytes + 4);
    format.avgBytesPerSec = Le32(bytes + 8);
    format.blockAlign = Le16(bytes + 12);
    format.bitsPerSample = Le16(bytes + 14);
    return format;
}

std::vector<uint8_t> FormatRecord(const plat::WaveFormat& format)
{
    std::vector<uint8_t> out;
    Put16(out, format.formatTag);
    Put16(out, format.channels);
    Put32(out, format.samplesPerSec);
    Put32(out, format.avgBytesPerSec);
    Put16(out, format.blockAlign);
    Put16(out, format.bitsPerSample);
    if (format.formatTag != plat::kWaveFormatPcm)
    {
        Put16(out, uint16_t(format.extra.size()));
        out.insert(out.end(), format.extra.begin(), format.extra.end());
    }
    return out;
}

bool WriteAll(plat::RiffFile& file, const void* bytes, uint32_t size)
{
    return file.Write(bytes, size) == int64_t(size);
}

bool WriteUint32(plat::RiffFile& file, uint32_t value)
{
    std::vector<uint8_t> bytes;
    Put32(bytes, value);
    return WriteAll(file, bytes.data(), 4);
}
} // namespace

CPWaveFile::~CPWaveFile()
{
    Close();
}

int32_t CPWaveFile::Open(const std::string& fileName, const plat::WaveFormat* writeFormat,
                         int32_t openMode)
{
    Close();
    mode = openMode;
    dataSize = 0;
    if (fileName.empty())
        return plat::kInvalidArg;
    if (mode == kWaveModeRead)
    {
        format.reset();
        // There are no program resources to fall back on here: a file not on disk fails.
        file = plat::RiffFile::OpenRead(plat::ResolvePath(fileName));
        return file ? OpenForReading() : plat::kFail;
    }

    if (!writeFormat)
        return plat::kInvalidArg;
    format = *writeFormat;
    file = plat::RiffFile::Create(plat::ResolvePath(fileName));
    if (Failed(WriteHeader()) || Failed(ResetToData()))
        return FailWriting();
    return plat::kOk;
}

int32_t CPWaveFile::OpenMemory(const uint8_t* data, size_t size)
{
    Close();
    mode = kWaveModeRead;
    dataSize = 0;
    format.reset();
    if (!data || size == 0)
        return plat::kFail;
    file = plat::RiffFile::OpenMemory(data, size);
    return OpenForReading();
}

int32_t CPWaveFile::OpenForReading()
{
    // A reader that failed to open holds no file, so its reads answer "not initialised".
    if (Failed(ReadHeader()) || Failed(ResetToData()))
    {
        file.reset();
        format.reset();
        return plat::kFail;
    }
    dataSize = dataChunk.size;
    return plat::kOk;
}

int32_t CPWaveFile::ReadHeader()
{
    if (!file)
        return kResultNotInitialized;
    riffChunk = {};
    if (!file->Descend(&riffChunk, nullptr, 0) || riffChunk.id != plat::kFourCCRiff ||
        riffChunk.formType != kFourCCWave)
        return plat::kFail;

    plat::RiffChunk formatChunk{kFourCCFmt};
    uint8_t fields[kFormatFieldBytes];
    if (!file->Descend(&formatChunk, &riffChunk, plat::kRiffFindChunk) ||
        formatChunk.size < kFormatFieldBytes ||
        file->Read(fields, kFormatFieldBytes) != kFormatFieldBytes)
        return plat::kFail;

    plat::WaveFormat parsed = ParseFormatFields(fields);
    // PCM carries no extra bytes, whatever the chunk's size says.
    if (parsed.formatTag != plat::kWaveFormatPcm)
    {
        uint8_t count[2];
        if (file->Read(count, 2) != 2)
            return plat::kFail;
        parsed.extra.resize(Le16(count));
        if (file->Read(parsed.extra.data(), uint32_t(parsed.extra.size())) !=
            int64_t(parsed.extra.size()))
            return plat::kFail;
    }
    if (!file->Ascend(&formatChunk))
        return plat::kFail;
    format = std::move(parsed);
    return plat::kOk;
}

int32_t CPWaveFile::ResetToData()
{
    if (!file)
        return kResultNotInitialized;
    if (mode != kWaveModeRead)
    {
        dataChunk = {kFourCCData};
        return file->CreateChunk(&dataChunk, 0) ? plat::kOk : plat::kFail;
    }
    dataChunk = {kFourCCData};
    if (file->Seek(int64_t(riffChunk.dataOffset) + 4, plat::RiffSeek::Begin) < 0 ||
        !file->Descend(&dataChunk, &riffChunk, plat::kRiffFindChunk))
        return plat::kFail;
    // A chunk that claims more than the file holds keeps its claimed length (the sound plays
    // the missing part as silence), unless the claim is beyond any sane sound: then only what
    // the file holds is taken, so a broken header cannot make a buffer of gigabytes.
    if (dataChunk.size > kMaxClaimedDataBytes)
    {
        const uint64_t fileSize = file->Size();
        const uint64_t held = fileSize > dataChunk.dataOffset ? fileSize - dataChunk.dataOffset : 0;
        dataChunk.size = uint32_t(std::min<uint64_t>(dataChunk.size, held));
    }
    return plat::kOk;
}

int32_t CPWaveFile::Read(uint8_t* dest, uint32_t size, uint32_t* bytesRead)
{
    if (!dest || !bytesRead)
        return plat::kInvalidArg;
    *bytesRead = 0;
    if (!file)
        return kResultNotInitialized;
    if (mode != kWaveModeRead)
        return plat::kFail;
    const uint32_t wanted = std::min(size, dataChunk.size);
    const int64_t got = file->Read(dest, wanted);
    if (got < 0)
        return plat::kFail;
    // A file that ends before its data chunk does gives what it holds; the caller fills the rest.
    dataChunk.size -= uint32_t(got);
    *bytesRead = uint32_t(got);
    return plat::kOk;
}

int32_t CPWaveFile::Write(const uint8_t* source, uint32_t size, uint32_t* bytesWritten)
{
    if (!source || !bytesWritten)
        return plat::kInvalidArg;
    *bytesWritten = 0;
    if (!file)
        return kResultNotInitialized;
    if (mode == kWaveModeRead || !WriteAll(*file, source, size))
        return plat::kFail;
    *bytesWritten = size;
    return plat::kOk;
}

int32_t CPWaveFile::WriteHeader()
{
    if (!file || !format)
        return plat::kFail;
    riffChunk = {};
    riffChunk.formType = kFourCCWave;
    if (!file->CreateChunk(&riffChunk, plat::kRiffCreateRiff))
        return FailWriting();

    const std::vector<uint8_t> record = FormatRecord(*format);
    plat::RiffChunk formatChunk{kFourCCFmt, kFormatFieldBytes};
    if (format->extra.size() > 0xFFFF || !file->CreateChunk(&formatChunk, 0) ||
        !WriteAll(*file, record.data(), uint32_t(record.size())) || !file->Ascend(&formatChunk))
        return FailWriting();

    plat::RiffChunk factChunk{kFourCCFact, 4};
    if (!file->CreateChunk(&factChunk, 0) || !WriteUint32(*file, kOpenFactValue) ||
        !file->Ascend(&factChunk))
        return FailWriting();
    return plat::kOk;
}

int32_t CPWaveFile::FinishWriting()
{
    bool ok = file->Ascend(&dataChunk) && file->Ascend(&riffChunk) &&
              file->Seek(0, plat::RiffSeek::Begin) == 0;
    plat::RiffChunk riff;
    ok = ok && file->Descend(&riff, nullptr, 0);
    plat::RiffChunk factChunk{kFourCCFact};
    if (ok && file->Descend(&factChunk, &riff, plat::kRiffFindChunk))
        ok = WriteUint32(*file, kClosedFactValue) && file->Ascend(&factChunk);
    ok = ok && file->Ascend(&riff);
    // Closing here would land a file whose chunk sizes were never fixed, and keeping it open
    // would leave a handle nothing closes: the file is abandoned and what it was to replace
    // stays as it was.
    if (!ok)
        return FailWriting();
    const bool landed = file->Close();
    file.reset();
    return landed ? plat::kOk : plat::kFail;
}

int32_t CPWaveFile::FailWriting()
{
    if (file)
        file->Abandon();
    file.reset();
    return plat::kFail;
}

int32_t CPWaveFile::Close()
{
    if (!file)
        return plat::kOk;
    if (mode != kWaveModeRead)
        return FinishWriting();
    file.reset();
    return plat::kOk;
}
