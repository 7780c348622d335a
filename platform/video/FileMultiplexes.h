#pragma once

#include "platform/video/PacketReader.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace plat
{
namespace video_detail
{

// Where the multiplexes of an MPEG-TS file put together with `cat` begin, as the readings of the
// file find them (TsPesStarts), and where any stream's count broke: a multiplex whose tables'
// counts went on by chance may begin there unseen, or only a packet was lost. A file of one
// multiplex, or of another format, has none.
class FileMultiplexes
{
  public:
    void NoteStart(int64_t pos);
    void NoteCountBreak(int64_t pos);

    // Where the latest multiplex begun after `after` up to `upTo` begins (-1: none begins).
    int64_t Begun(const FilePlace& after, const FilePlace& upTo) const;
    // Whether the two places lie in one multiplex, as far as is known.
    bool InOne(const FilePlace& a, const FilePlace& b) const;
    // Whether `before` and `at` surely lie in one of the file's several multiplexes: one is known
    // to begin somewhere, and no count broke between the two.
    bool SurelyInOne(const FilePlace& before, const FilePlace& at) const;

  private:
    // The latest kept of each.
    static constexpr size_t kKept = 4096;
    std::set<int64_t> starts;
    std::set<int64_t> countBreaks;
};

} // namespace video_detail
} // namespace plat
