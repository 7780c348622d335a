#pragma once

#include <cstdint>
#include <string>

// One key bound to an action: the key's scan code (or a numeric code), the key as written in
// "Actions.cfg", and a label (the action's name in a key or code slot, the line's second
// field in the action map).
struct CPActionBinding
{
    CPActionBinding() = default;
    // A binding made from a line of the bindings file: a numeric key is read as a decimal
    // number (its low 8 bits), a named one is looked up in KeyNames (0 when it names no key).
    CPActionBinding(const std::string& key, const std::string& text, bool isNumeric);

    // Binds a named key; the numeric flag stays.
    void SetKey(const std::string& key, const std::string& text);

    bool operator==(const CPActionBinding&) const = default;

    uint8_t code = 0;
    std::string keyText;
    std::string label;
    bool used = false;
    bool numeric = false;
};
