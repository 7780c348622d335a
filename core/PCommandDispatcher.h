#pragma once

#include "core/PObject.h"

#include <string>
#include <unordered_map>
#include <vector>

class CPCommandReceiver;

// Queues commands for scripts on the running receivers a sender names: by name, by
// category or directly. Unknown names and stopped receivers are silently skipped.
class CPCommandDispatcher
{
  public:
    CPCommandDispatcher() = default;
    ~CPCommandDispatcher();
    CPCommandDispatcher(const CPCommandDispatcher&) = delete;
    CPCommandDispatcher& operator=(const CPCommandDispatcher&) = delete;

    void SendByName(const std::string& name, const std::string& command, const std::string& params);
    void SendByCategory(const std::string& category, const std::string& command,
                        const std::string& params);
    // The receiver is any counted object; only command receivers get commands.
    void SendToObject(CPRef receiver, const std::string& command, const std::string& params);

    CPRef FindObject(const std::string& name) const;

    // Registration belongs to the driver. A later receiver under a taken name replaces it.
    void RegisterName(const std::string& name, CPCommandReceiver* receiver);
    void AddToCategory(const std::string& category, CPCommandReceiver* receiver);
    // Takes the receiver out of every name and category; receivers do it when destroyed.
    void Unregister(CPCommandReceiver* receiver);

  private:
    void Track(CPCommandReceiver* receiver);

    std::unordered_map<std::string, CPRef> byName;
    std::unordered_map<std::string, std::vector<CPRef>> byCategory;
};

// The single dispatcher, set by the driver before any event is posted; null until then.
CPCommandDispatcher* GetCommandDispatcher();
void SetCommandDispatcher(CPCommandDispatcher* dispatcher);
// Sends through the single dispatcher by name; nothing without one.
void PostByName(const std::string& name, const std::string& command, const std::string& params);
