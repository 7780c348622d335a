/*
 * Fills a key binding from text, turning the key into a one-byte code.
 */
#include "interface/PActionBinding.h"

#include "core/PDator.h"
#include "interface/PKeyNames.h"

CPActionBinding::CPActionBinding(const std::string& key, const std::string& text, bool isNumeric)
    : keyText(key), label(text), used(true), numeric(isNumeric)
{
    // The cast keeps the low 8 bits: 300 becomes 44.
    code = numeric ? uint8_t(ParseInt(key)) : FindKeyCode(key).value_or(0);
}

void CPActionBinding::SetKey(const std::string& key, const std::string& text)
{
    keyText = key;
    label = text;
    used = true;
    code = FindKeyCode(key).value_or(0);
}
