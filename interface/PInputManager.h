#pragma once

#include "core/PConfig.h"
#include "interface/PActionBinding.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The input manager: the mouse position and the keys as the driver reports them, and the
// bindings of the game's actions to keys from "Actions.cfg". No input device is opened.
class CPInputManager
{
  public:
    static constexpr size_t kKeySlots = 256;
    static constexpr size_t kCodeSlots = 128;
    static constexpr const char* kActionsFile = "Actions.cfg";

    CPInputManager();
    virtual ~CPInputManager();
    CPInputManager(const CPInputManager&) = delete;
    CPInputManager& operator=(const CPInputManager&) = delete;

    void SetMousePosition(float x, float y);
    // The position truncated toward zero (a position past the 32-bit range saturates).
    void GetMousePosition(int32_t& x, int32_t& y) const;

    // A key going down or up, by scan code.
    void SetKeyDown(uint8_t code, bool down);
    bool IsKeyDown(uint8_t code) const { return keysDown[code]; }

    // Reads a bindings file: one "action;label;key;numeric" line per binding, numeric being
    // "true" for a decimal key code. Answers 0, or the reader's failure code with every
    // binding left as it was. The code slots keep what the file does not mention; a code
    // outside 0..127 binds the action but fills no code slot. A line whose fields, once read,
    // could not be written back (holding "//", "/*", "*/", a zero byte or a line break) is skipped.
    int32_t ReadActionsFile(const std::string& fileName);
    // Gives the key to an action: the action named so, else the first action (in the map's
    // order) with that label. First the first action (in the map's order) whose key text is
    // the key name loses its key, also when the text names no key; such a text then binds
    // nothing. Only the action map changes; the slots follow when the file is written and
    // read back.
    void RebindAction(const std::string& action, const std::string& keyName);
    // The bindings file as SaveActionsFile writes it: one line per listed action, in order;
    // an action the map lacks is added with an empty binding.
    std::string ActionsText();
    // Writes "Actions.cfg" through a temporary file; 0 or the writer's failure code, with the
    // old file left whole on failure. Before any bindings file has been read, an "Actions.cfg"
    // standing there is not replaced (failure, reported).
    int32_t SaveActionsFile();
    // Writes "Actions.cfg" and reads it back, which brings the key and code slots up to date.
    int32_t UpdateActionsFile();

    float mouseX = 0.0f;
    float mouseY = 0.0f;
    std::array<CPActionBinding, kKeySlots> keySlots{};
    std::array<CPActionBinding, kCodeSlots> codeSlots{};
    std::unordered_map<std::string, CPActionBinding, CPKeyHash> actions;
    std::vector<std::string> actionNames;
    bool actionsEnabled = false;
    bool assignKey = false;

  private:
    void ReadActionLine(const std::string& line);
    CPActionBinding* FindAction(const std::string& action);
    // The first action, in the map's order, holding that key text gets "undefined key".
    void UnbindKey(const std::string& keyName);

    std::array<bool, kKeySlots> keysDown{};
    bool bindingsRead = false; // whether a bindings file has been read
};

// The single manager, or null while none exists.
CPInputManager* GetInputManager();
