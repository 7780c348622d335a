// Action bindings files: the input is "Actions.cfg". Whatever it binds must stay inside the
// slot tables, and the file written from it must read back to the same bindings: writing and
// reading again changes nothing, whatever characters the names, labels and keys hold.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGameFolder.h"
#include "interface/PInputManager.h"

#include <cstddef>
#include <cstdint>

namespace
{
void CheckSlots(const CPInputManager& input)
{
    for (size_t code = 0; code < CPInputManager::kCodeSlots; ++code)
        FuzzCheck(!input.codeSlots[code].used || input.codeSlots[code].code == code);
    for (size_t code = 0; code < CPInputManager::kKeySlots; ++code)
        FuzzCheck(!input.keySlots[code].used || input.keySlots[code].code == code);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzGameFolder folder("actions");
    if (!folder.Write("Actions.cfg", data, size))
        return 0;
    CPInputManager input;
    FuzzCheck(input.ReadActionsFile("Actions.cfg") == 0);
    FuzzCheck(input.actionNames.size() <= (size + 1) / 2);
    CheckSlots(input);

    if (!input.actionNames.empty())
        input.RebindAction(input.actionNames.front(), ";");
    const std::string written = input.ActionsText();
    FuzzCheck(input.UpdateActionsFile() == 0);
    CheckSlots(input);
    FuzzCheck(input.ActionsText() == written);
    return 0;
}
