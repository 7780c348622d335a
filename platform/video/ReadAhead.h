#pragma once

#include <cstddef>
#include <cstdint>

namespace plat
{
namespace video_detail
{

// Bytes of the file read ahead of a reading, held until it comes to them, so that it need not
// read them again: what a search for a stream stored far on passes on the way. They lie in one
// run from `From()` to `End()`, in memory reserved at once and given back as the reading passes
// them, or as the bound they are held in shrinks.
class ReadAhead
{
  public:
    ReadAhead() = default;
    // Room for up to `capacity` bytes of the file from `from` on; none when it cannot be had.
    ReadAhead(int64_t from, size_t capacity);
    ReadAhead(ReadAhead&& other) noexcept;
    ReadAhead& operator=(ReadAhead&& other) noexcept;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    int64_t From() const { return from; }
    int64_t End() const { return from + static_cast<int64_t>(held); }
    // The bytes held.
    size_t Held() const { return held; }
    // How many more bytes fit, and where they go; Append adds those written there.
    size_t Room() const { return limit - (releasedTo + held); }
    uint8_t* Tail() const { return memory + releasedTo + held; }
    void Append(size_t bytes) { held += bytes; }

    // Copies the bytes held from `at` on, up to `size`; answers how many. Those before where the
    // copy ends are given back: the reading has them now.
    size_t Serve(int64_t at, uint8_t* into, size_t size);
    // Holds no more than `most` bytes from now on: those held past them, and the room past
    // them, are given back.
    void Keep(size_t most);

  private:
    void Unmap(size_t begin, size_t end);

    // Offsets in the memory reserved: [mappedFrom, mappedTo) is still mapped, and
    // [releasedTo, releasedTo + held) holds the file's bytes from `from` on, which may grow up
    // to `limit`.
    uint8_t* memory = nullptr;
    size_t mappedFrom = 0;
    size_t mappedTo = 0;
    size_t releasedTo = 0;
    size_t held = 0;
    size_t limit = 0;
    int64_t from = 0;
};

} // namespace video_detail
} // namespace plat
