/*
 * Writes a folder's file names and sizes as text, and later holds that text against the disk. Both
 * directions share one record type and the closing count line, by which a whole list is told from
 * a truncated one. Check parses up to that line before it looks at a listed file, then stops at
 * the first mismatch. Only sizes are compared, so a changed file of equal length passes.
 */
#include "app/PGameFileList.h"

#include "core/PLexer.h"
#include "core/PTokenizer.h"
#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

namespace
{
constexpr const char* kFileListEnd = "end";

struct ListedFile
{
    std::string name;
    uintmax_t size = 0;
};

bool ParseListedSize(const std::string& text, uintmax_t& size)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, size);
    // from_chars is content with a leading number: "12x" gives 12 but stops at the "x", so the end
    // must be reached too.
    return !text.empty() && error == std::errc() && stop == end;
}

std::string CheckListedFile(const ListedFile& file)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(plat::ResolvePath(file.name), error);
    // Any failure to get the size counts as missing, not just an absent file.
    if (error)
        return "The game file " + file.name + " is missing";
    if (size < file.size)
        return "The game file " + file.name + " is cut short (" + std::to_string(size) + " of " +
               std::to_string(file.size) + " bytes)";
    if (size != file.size)
        return "The game file " + file.name + " is not the one listed (" + std::to_string(size) +
               " bytes, " + std::to_string(file.size) + " listed)";
    return {};
}
} // namespace

std::string CPGameFileList::Compose(const std::filesystem::path& folder, const std::string& listName)
{
    std::vector<ListedFile> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        std::string name = entry.path().lexically_relative(folder).generic_string();
        // Compared while separators are still "/" and relative to the folder, so a file of the
        // same name in a subfolder stays listed.
        if (name == listName)
            continue;
        std::replace(name.begin(), name.end(), '/', '\\');
        files.push_back({name, entry.file_size()});
    }
    // Directory iteration has no fixed order; sorting makes equal folders give equal text.
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    std::string text;
    for (const ListedFile& file : files)
        text += file.name + ";" + std::to_string(file.size) + "\n";
    return text + kFileListEnd + ";" + std::to_string(files.size()) + "\n";
}

std::string CPGameFileList::Check(const std::string& listName)
{
    // Named on the host's command line, so it may lie outside the game folder.
    const std::optional<std::string> text = plat::ReadRegularFile(plat::ResolveGivenPath(listName));
    if (!text)
        return "Could not read the file list " + listName;
    std::vector<std::string> lines;
    CPLexer lexer(text->data(), static_cast<int32_t>(text->size()));
    for (std::string line; lexer.ReadLine(line);)
        lines.push_back(line);

    // The whole list first: a list cut short must not blame the file on its last line.
    const std::string cutShort = "The file list " + listName + " is cut short";
    std::vector<ListedFile> files;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        CPTokenizer fields(lines[i], ";");
        ListedFile file;
        std::string size;
        if (!fields.NextToken(file.name) || !fields.NextToken(size) ||
            !ParseListedSize(size, file.size))
            return i + 1 == lines.size() ? cutShort
                                         : "The file list " + listName +
                                               " holds a line that is not \"NAME;SIZE\": " + lines[i];
        if (file.name == kFileListEnd)
        {
            // "end;12" cut to "end;1" still parses, but 1 does not match the 12 files gathered.
            if (file.size != files.size())
                return cutShort;
            for (const ListedFile& listed : files)
                if (std::string fault = CheckListedFile(listed); !fault.empty())
                    return fault;
            return {};
        }
        files.push_back(file);
    }
    // No end line was met. A list cut inside a size, "a.txt;120" down to "a.txt;12", parses
    // cleanly and is caught here, as is an empty list.
    return cutShort;
}
