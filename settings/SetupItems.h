#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits "setup.ini" into its items the way a comma-separated list is read: an item ends at a
// comma or at the end of a line (LF, CR LF or a lone CR); blanks before an item are skipped; an
// item that starts with a double quote runs to the next double quote, both quotes removed, and
// whatever follows up to the next comma or line end is dropped. An empty line is an empty item.
std::vector<std::string> ReadSetupItems(std::string_view text);

// Takes a leading UTF-8 byte-order mark off the text: editors may add one, and it belongs to
// no item. True when there was one, so that the file can be written back with it.
bool TakeByteOrderMark(std::string_view& text);
