#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <span>
#include <string>

// Name and one-sentence description of a result code, for device-error reports.
struct CPErrorText
{
    std::string name;
    std::string description;
};

// The one error log. Reports are composed in full and handed to the sink, which by
// default discards them; a host or a test may install its own.
class CPErrorLog
{
  public:
    using Sink = std::function<void(int32_t tag, const std::string& text)>;

    CPErrorLog() = default;
    virtual ~CPErrorLog() = default;
    CPErrorLog(const CPErrorLog&) = delete;
    CPErrorLog& operator=(const CPErrorLog&) = delete;

    // The tag is passed through for the sink; the log itself ignores it.
    void Write(int32_t tag, const std::string& text);

    // Installs a sink; an empty one restores the default that discards every report.
    void SetSink(Sink newSink) { sink = std::move(newSink); }

  private:
    std::ofstream stream; // never opened: reports go to the sink
    std::array<std::string, 256> texts;
    Sink sink;
};

// Made on first use, destroyed at program exit.
CPErrorLog* GetErrorLog();

// Text of the report, exactly by the format "DXError if %s on line %d\n%s\n%s\n".
std::string ComposeDeviceErrorReport(const std::string& sourceFile, int32_t line,
                                     const std::string& name, const std::string& description);

// Composes the report of a failed device call and writes it to the error log. Never
// fails and never changes what the caller does next.
void ReportDeviceError(const std::string& sourceFile, int32_t line, int32_t code, int32_t tag = 0);

// Result-code texts: each layer registers the codes its device stand-in answers.
// Registering a code again replaces its text. An unknown code gets a fixed text
// built from its value.
void RegisterErrorText(int32_t code, const std::string& name, const std::string& description);

// One line of a layer's table of result-code texts.
struct CPErrorTextEntry
{
    int32_t code;
    const char* name;
    const char* description;
};

// Registers every line of a layer's table.
void RegisterErrorTexts(std::span<const CPErrorTextEntry> table);
CPErrorText GetErrorText(int32_t code);
