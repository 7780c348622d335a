#pragma once

#include "core/PCommandEntry.h"
#include "core/PProcess.h"

#include <deque>
#include <functional>
#include <optional>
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

    void PushCommand(CPCommandEntry entry) { queue.push_front(std::move(entry)); }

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

    std::deque<CPCommandEntry> queue;
    std::optional<CPCommandEntry> current;
    Step step;
    // Dispatchers that file the receiver; it leaves them when it is destroyed.
    std::vector<CPCommandDispatcher*> registeredIn;
};
