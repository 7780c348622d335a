#pragma once

#include "core/PCommandReceiver.h"

#include <string>
#include <vector>

class CPCommandDispatcher;

// A Lua script as the engine sees it: a process with a command queue, known to the
// command dispatcher under a name and categories. The script names it by its handle
// to take the commands that arrive.
class CPScriptProcess : public CPCommandReceiver
{
  public:
    CPScriptProcess(const std::string& name, const std::vector<std::string>& categories);

    // Files the process under its name and categories; it leaves the dispatcher again
    // when it is destroyed.
    void Register(CPCommandDispatcher& dispatcher);

    const std::string& GetName() const { return name; }
    const std::vector<std::string>& GetCategories() const { return categories; }

    int32_t GetByteSize() const override { return static_cast<int32_t>(sizeof(*this)); }
    std::string GetTypeName() const override { return "CPScriptProcess - " + name; }

  private:
    std::string name;
    std::vector<std::string> categories;
};
