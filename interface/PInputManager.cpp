#include "interface/PInputManager.h"

#include "core/PDator.h"
#include "core/PErrorLog.h"
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "core/PLexer.h"
#include "core/PStringUtil.h"
#include "interface/PFields.h"
#include "interface/PKeyNames.h"
#include "platform/Result.h"
#include "platform/fs/Path.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace
{
CPInputManager* currentInputManager = nullptr;

int32_t Truncated(float value)
{
    if (std::isnan(value))
        return 0;
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    if (value >= kLimit)
        return std::numeric_limits<int32_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The reader splits at ";" with quotes honoured and trims lines, so a field holding ";" or a
// quote (the key ";" among them), or one with a blank at an end (a lone space), is written
// quoted, its quotes doubled, and reads back as it was.
std::string FileField(const std::string& text)
{
    const bool blankEnd = !text.empty() && (IsSpace(text.front()) || IsSpace(text.back()));
    if (!blankEnd && text.find_first_of(";\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Unquoting can join what the line reader would take for a comment ("/""/" reads as "//",
// "*""/" as a block's end, which drops its line), and a zero byte or a line break ends a
// line: such a field could not be written back.
bool CanBeWritten(const std::string& field)
{
    return field.find("//") == std::string::npos && field.find("/*") == std::string::npos &&
           field.find("*/") == std::string::npos &&
           field.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos;
}
} // namespace

CPInputManager* GetInputManager()
{
    return currentInputManager;
}

CPInputManager::CPInputManager()
{
    actions.reserve(kCodeSlots);
    currentInputManager = this;
}

CPInputManager::~CPInputManager()
{
    if (currentInputManager == this)
        currentInputManager = nullptr;
}

void CPInputManager::SetMousePosition(float x, float y)
{
    mouseX = x;
    mouseY = y;
}

void CPInputManager::GetMousePosition(int32_t& x, int32_t& y) const
{
    x = Truncated(mouseX);
    y = Truncated(mouseY);
}

void CPInputManager::SetKeyDown(uint8_t code, bool down)
{
    keysDown[code] = down;
}

int32_t CPInputManager::ReadActionsFile(const std::string& fileName)
{
    CPFileReader reader(fileName);
    const int32_t result = reader.Load();
    if (plat::Failed(result))
        return result;
    bindingsRead = true;
    keySlots.fill(CPActionBinding());
    actions.clear();
    actionNames.clear();
    CPLexer lexer(reader.GetData(), reader.GetLength());
    std::string line;
    while (lexer.ReadLine(line))
        ReadActionLine(line);
    return plat::kOk;
}

void CPInputManager::ReadActionLine(const std::string& line)
{
    const std::vector<std::string> fields = SplitFields(line, ";");
    for (const std::string& field : fields)
        if (!CanBeWritten(field))
        {
            GetErrorLog()->Write(0, "Key binding refused, its fields could not be written back: " +
                                        line);
            return;
        }
    const std::string& action = FieldAt(fields, 0);
    const std::string& label = FieldAt(fields, 1);
    const std::string& key = FieldAt(fields, 2);
    const bool numeric = FieldAt(fields, 3) == "true";
    if (numeric)
    {
        // Only codes 0..127 have a slot; a larger one still binds the action.
        const int32_t number = ParseInt(key);
        if (number >= 0 && size_t(number) < kCodeSlots)
        {
            CPActionBinding& slot = codeSlots[size_t(number)];
            slot = CPActionBinding();
            slot.code = uint8_t(number);
            slot.label = action;
            slot.used = true;
            slot.numeric = true;
        }
    }
    else
    {
        CPActionBinding binding;
        binding.SetKey(key, action);
        keySlots[binding.code] = binding;
    }
    actions[action] = CPActionBinding(key, label, numeric);
    actionNames.push_back(action);
}

CPActionBinding* CPInputManager::FindAction(const std::string& action)
{
    // The options menu names the action, older scripts give its label: the name is tried
    // first, then the label, which serves both.
    if (auto found = actions.find(action); found != actions.end())
        return &found->second;
    for (auto& [name, binding] : actions)
        if (binding.label == action)
            return &binding;
    return nullptr;
}

void CPInputManager::UnbindKey(const std::string& keyName)
{
    for (auto& [name, binding] : actions)
        if (binding.keyText == keyName)
        {
            binding.code = 0;
            binding.keyText = kUndefinedKey;
            binding.used = true;
            binding.numeric = false;
            return;
        }
}

void CPInputManager::RebindAction(const std::string& action, const std::string& keyName)
{
    // The holder of the key loses it first, so an action rebound to its own key ends as it was.
    UnbindKey(keyName);
    CPActionBinding* target = FindAction(action);
    const std::optional<uint8_t> code = FindKeyCode(keyName);
    if (!target || !code)
        return;
    target->keyText = keyName;
    target->code = *code;
}

std::string CPInputManager::ActionsText()
{
    std::string text;
    for (const std::string& name : actionNames)
    {
        const CPActionBinding& binding = actions[name];
        const std::string key = binding.numeric ? std::to_string(binding.code) : binding.keyText;
        text += FileField(name) + ";" + FileField(binding.label) + ";" + FileField(key) + ";" +
                (binding.numeric ? "true" : "false") + "\r\n";
    }
    return text;
}

int32_t CPInputManager::SaveActionsFile()
{
    // Until bindings have been read, what would be written is an empty list: a bindings file
    // standing there, which could not be read or was not, would lose every binding it holds.
    std::error_code error;
    if (!bindingsRead && std::filesystem::exists(plat::ResolvePath(kActionsFile), error))
    {
        GetErrorLog()->Write(0, std::string(kActionsFile) +
                                    " was not replaced: no key bindings were read from a file");
        return plat::kFail;
    }
    CPFileWriter writer(kActionsFile);
    const std::string text = ActionsText();
    writer.Write(text.data(), int32_t(text.size()));
    return writer.Save();
}

int32_t CPInputManager::UpdateActionsFile()
{
    const int32_t result = SaveActionsFile();
    if (plat::Failed(result))
        return result;
    return ReadActionsFile(kActionsFile);
}
