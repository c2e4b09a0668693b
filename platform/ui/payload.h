#pragma once
// A heap block that travels with a posted message. The message owns it: it is freed after the
// receiver's handler returns, and also when the message is never delivered (the window is
// gone, or the user interface stops first). Receivers copy what they keep.
#include <memory>
#include <utility>

namespace platform::ui {

class Payload {
public:
    Payload() = default;
    template <class T>
    explicit Payload(std::unique_ptr<T> block)
        : block_(block.release(), [](void* p) { delete static_cast<T*>(p); }) {}

    void* Get() const { return block_.get(); }
    explicit operator bool() const { return block_ != nullptr; }

private:
    std::unique_ptr<void, void (*)(void*)> block_{nullptr, [](void*) {}};
};

}  // namespace platform::ui
