#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace plat
{
// Writes every byte to the descriptor, retrying short and interrupted writes.
bool WriteAll(int fd, const uint8_t* bytes, size_t size);

// The whole content of a regular file; nothing for anything else. Opening does not block, so a
// pipe planted in a file's place is refused instead of waiting for a writer.
std::optional<std::string> ReadRegularFile(const std::string& realPath);

// Why OpenRegularFile refused a file.
enum class OpenRefusal
{
    kNone,
    kCannotOpen, // missing, or not ours to read
    kNotRegular, // a folder, a device such as /dev/zero, a pipe
    kTooLarge,
};

// Opens a regular file of at most `maxBytes` for reading; null, with the reason, for anything
// else. Opening does not block, so a pipe in the file's place is refused instead of waiting for
// a writer. The caller closes the stream.
std::FILE* OpenRegularFile(const std::string& realPath, uint64_t maxBytes, OpenRefusal& refusal);

// Asked before each step of writing a file ("open", "mode", "write", "sync"); answering true
// makes that step fail, so callers' tests can break a write anywhere.
using StepFault = std::function<bool(const std::string& step)>;

// Creates the file afresh and writes the bytes through to disk. Whatever stood at the path (a
// file, or a link planted there) is removed first and the file is created exclusively without
// following links, so the bytes can only land in a new file. With a mode the file gets exactly
// that mode, else the usual one narrowed by the umask. A failed write leaves no file behind;
// one past the file-size limit fails too (the limit's signal is ignored from then on).
bool WriteNewFile(const std::string& realPath, std::string_view bytes,
                  std::optional<mode_t> exactMode, const StepFault& fails = {});

// Where a file is to be replaced. `mode` is the existing file's permission bits (none when
// there is no file yet); `writable` is false for a file the user may not write, which must then
// not be renamed over either, as that would get round its protection.
struct ReplaceTarget
{
    std::string path;
    std::optional<mode_t> mode;
    bool writable = true;
};

// A link at the path stays a link: the target is the file it leads to. Nothing when the link
// cannot be followed.
std::optional<ReplaceTarget> FindReplaceTarget(const std::string& realPath);

bool RenameFile(const std::string& from, const std::string& to);
void RemoveFile(const std::string& realPath);

// Makes a rename in the folder durable; a failure here changes nothing already done.
void SyncFolder(const std::string& realPath);
} // namespace plat
