/*
 * Turns result codes into readable reports and hands them to the log's sink. ReportDeviceError
 * looks up the code's texts, composes the report and writes it to the single log. The table of
 * texts starts with the general platform codes and grows through the register functions.
 */
#include "core/PErrorLog.h"

#include "core/PResult.h"
#include "platform/fs/Path.h"

#include <charconv>
#include <unordered_map>

namespace
{
// The table is built on the first call, so codes can be registered during static initialisation in
// any order.
std::unordered_map<int32_t, CPErrorText>& ErrorTexts()
{
    static std::unordered_map<int32_t, CPErrorText> texts = {
        {plat::kOk, {"S_OK", "The operation completed successfully."}},
        {plat::kFail, {"E_FAIL", "An undetermined error occurred."}},
        {plat::kNotImplemented, {"E_NOTIMPL", "The operation is not implemented."}},
        {plat::kNoInterface,
         {"E_NOINTERFACE", "The object does not offer the requested interface."}},
        {plat::kPointerError, {"E_POINTER", "A required pointer was null."}},
        {plat::kUnexpected,
         {"E_UNEXPECTED", "The call is not valid in the object's current state."}},
        {plat::kOutOfMemory, {"E_OUTOFMEMORY", "Not enough memory to complete the request."}},
        {plat::kInvalidArg, {"E_INVALIDARG", "A parameter is outside the accepted range."}},
    };
    return texts;
}

// The cast prints a negative code as its bit pattern, and zeros pad it to eight digits: 26 gives
// "0x0000001a" and -1 gives "0xffffffff".
std::string HexCode(int32_t code)
{
    char digits[8];
    const auto result =
        std::to_chars(digits, digits + sizeof(digits), static_cast<uint32_t>(code), 16);
    std::string text(digits, result.ptr);
    return "0x" + std::string(8 - text.size(), '0') + text;
}
} // namespace

void CPErrorLog::Write(int32_t tag, const std::string& text)
{
    // Calling an empty std::function would throw, so a log without a sink drops the report here.
    if (sink)
        sink(tag, text);
}

CPErrorLog* GetErrorLog()
{
    static CPErrorLog log;
    // From the log's first use on, names the file system refuses are reported here.
    [[maybe_unused]] static const bool reportingRefusedNames = []
    {
        // The flag exists only so that this installation runs once. The callback fetches the log
        // when a name is refused, by which time both statics must be initialised.
        plat::SetRefusedNameReport(
            [](const std::string& name)
            {
                GetErrorLog()->Write(0, "Refused the file name \"" + name +
                                            "\": it does not stay inside the game folder");
            });
        return true;
    }();
    return &log;
}

std::string ComposeDeviceErrorReport(const std::string& sourceFile, int32_t line,
                                     const std::string& name, const std::string& description)
{
    return "DXError if " + sourceFile + " on line " + std::to_string(line) + "\n" + name + "\n" +
           description + "\n";
}

void ReportDeviceError(const std::string& sourceFile, int32_t line, int32_t code, int32_t tag)
{
    const CPErrorText text = GetErrorText(code);
    GetErrorLog()->Write(tag,
                         ComposeDeviceErrorReport(sourceFile, line, text.name, text.description));
}

void RegisterErrorText(int32_t code, const std::string& name, const std::string& description)
{
    ErrorTexts()[code] = CPErrorText{name, description};
}

void RegisterErrorTexts(std::span<const CPErrorTextEntry> table)
{
    // Entries are registered in table order, so the last of several with the same code wins.
    for (const CPErrorTextEntry& entry : table)
        RegisterErrorText(entry.code, entry.name, entry.description);
}

CPErrorText GetErrorText(int32_t code)
{
    const auto& texts = ErrorTexts();
    // find is used rather than operator[], which would add an empty entry for each unknown code.
    const auto found = texts.find(code);
    if (found != texts.end())
        return found->second;
    return CPErrorText{HexCode(code), "Unknown error."};
}
