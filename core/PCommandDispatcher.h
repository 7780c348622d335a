#pragma once

#include "core/PObject.h"

#include <functional>
#include <string>
#include <string_view>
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

    void SendByName(std::string_view name, std::string_view command, std::string_view params);
    void SendByCategory(std::string_view category, std::string_view command,
                        std::string_view params);
    // The receiver is any counted object; only command receivers get commands.
    void SendToObject(CPRef receiver, std::string_view command, std::string_view params);

    CPRef FindObject(std::string_view name) const;

    // Registration belongs to the driver. A later receiver under a taken name replaces it.
    void RegisterName(const std::string& name, CPCommandReceiver* receiver);
    void AddToCategory(const std::string& category, CPCommandReceiver* receiver);
    // Takes the receiver out of every name and category; receivers do it when destroyed.
    void Unregister(CPCommandReceiver* receiver);

  private:
    // Looks names up from views, so a sender's literal is never copied into a string.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const
        {
            return std::hash<std::string_view>{}(name);
        }
    };
    template <class Value>
    using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

    void Track(CPCommandReceiver* receiver);

    NameMap<CPRef> byName;
    NameMap<std::vector<CPRef>> byCategory;
    // The parameters of the send under way, kept between sends for their storage.
    std::vector<std::string> parameters;
};

// The single dispatcher, set by the driver before any event is posted; null until then.
CPCommandDispatcher* GetCommandDispatcher();
void SetCommandDispatcher(CPCommandDispatcher* dispatcher);
// Sends through the single dispatcher by name; nothing without one.
void PostByName(std::string_view name, std::string_view command, std::string_view params);
