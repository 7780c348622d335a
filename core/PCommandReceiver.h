#pragma once

#include "core/PCommandEntry.h"
#include "core/PProcess.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPCommandDispatcher;

// A script process with a command queue. Senders push new commands at the front;
// the script takes them from the back, oldest first. The command taken last stays
// current, apart from the queue, until the next one is taken.
class CPCommandReceiver : public IPProcess
{
  public:
    using Step = std::function<int32_t()>;

    CPCommandReceiver() = default;
    explicit CPCommandReceiver(Step step) : step(std::move(step)) {}
    ~CPCommandReceiver() override;

    // Queues a copy of the command at the front. The copy takes over the storage of a
    // command the script has finished with, so a steady flow of events allocates nothing.
    void PushCommand(std::string_view command, const std::vector<std::string>& parameters);

    // Makes the oldest queued command current and answers true; with nothing
    // queued the current command is cleared and the answer is false.
    bool SetNextCommand();
    // Null when there is no current command.
    const CPCommandEntry* GetCurrentCommand() const { return current ? &*current : nullptr; }

    size_t GetQueuedCount() const { return queue.size(); }
    void ClearQueue() { queue.clear(); }

    // The script's own step, bound by the driver.
    void SetStep(Step value) { step = std::move(value); }
    int32_t Update() override { return step ? step() : 0; }
    int32_t GetStatus() const override { return 1; }
    int32_t GetByteSize() const override { return 64; }
    std::string GetTypeName() const override { return "CPCommandReceiver"; }

  private:
    friend class CPCommandDispatcher;

    // Finished commands kept for their storage, at most this many.
    static constexpr size_t kSpentKept = 8;

    std::deque<CPCommandEntry> queue;
    std::optional<CPCommandEntry> current;
    std::vector<CPCommandEntry> spent;
    Step step;
    // Dispatchers that file the receiver; it leaves them when it is destroyed.
    std::vector<CPCommandDispatcher*> registeredIn;
};
