#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The display names of the keyboard keys, indexed by keyboard scan code 0x00 to 0xD3. Codes
// without a key hold "undefined key".
constexpr size_t kKeyNameCount = 212;
constexpr const char* kUndefinedKey = "undefined key";

const std::array<std::string, kKeyNameCount>& KeyNames();

// The code of the first key whose name is exactly `name` (case counts); none for a text that
// names no key. "undefined key" finds code 0.
std::optional<uint8_t> FindKeyCode(std::string_view name);
