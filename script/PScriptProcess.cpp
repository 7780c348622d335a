/*
 * Enters a script's command queue in the dispatcher, once under its name and once for each
 * category, so that commands can be addressed either way.
 */
#include "script/PScriptProcess.h"

#include "core/PCommandDispatcher.h"

CPScriptProcess::CPScriptProcess(const std::string& name,
                                 const std::vector<std::string>& categories)
    : name(name), categories(categories)
{
}

void CPScriptProcess::Register(CPCommandDispatcher& dispatcher)
{
    dispatcher.RegisterName(name, this);
    for (const std::string& category : categories)
        dispatcher.AddToCategory(category, this);
}
