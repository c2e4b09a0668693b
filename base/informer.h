#pragma once
// Base of every object that raises events to its owner (audio and video contexts, canvases):
// two callback slots, each a plain function with a context pointer.
#include <cstdint>
#include <mutex>

namespace capture {

class IInformer {
public:
    using Callback = int64_t (*)(uint32_t kind, void* payload, void* context);

    IInformer() = default;
    IInformer(const IInformer&) = delete;
    IInformer& operator=(const IInformer&) = delete;
    virtual ~IInformer() = default;

    // Calls the first callback with (kind, payload, first context); 0 when none is installed.
    virtual int64_t Notify(uint32_t kind, void* payload);
    // The same with the second slot.
    virtual int64_t Notify2(uint32_t kind, void* payload);

    // The owner installs (or with NULL removes) a callback. Function and context change together,
    // so a producer thread never pairs one owner's function with another's context.
    void SetCallback(Callback callback, void* context);
    void SetCallback2(Callback callback, void* context);

private:
    struct Slot {
        Callback callback = nullptr;
        void* context = nullptr;
    };
    int64_t Call(const Slot& slot, uint32_t kind, void* payload);

    std::mutex lock_;
    Slot first_;
    Slot second_;
};

}  // namespace capture
