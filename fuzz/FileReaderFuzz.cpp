// Binary record reads over an arbitrary file: the first byte picks the read
// sequence, the rest is the file. Reads must stay inside the loaded bytes.
#include "core/PFileReader.h"
#include "core/PResult.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::string path = "/tmp/brelock_reader_fuzz_" + std::to_string(::getpid());
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    CPFileReader reader(path, (data[0] & 0x80) != 0);
    if (Failed(reader.Load()))
        return 0;
    uint8_t ops = data[0];
    char bytes[16];
    for (int step = 0; step < 64 && !reader.ReadPastEnd(); ++step)
    {
        switch ((ops >> (step % 4 * 2)) & 3)
        {
        case 0:
            reader.ReadInt();
            break;
        case 1:
            reader.ReadFloat();
            break;
        case 2:
            reader.ReadString();
            break;
        default:
            reader.Read(bytes, sizeof(bytes));
            break;
        }
    }
    return 0;
}
