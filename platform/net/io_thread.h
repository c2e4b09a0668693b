#pragma once
// The thread an I/O library's event loop runs on: a named platform::sys::Thread that runs one
// handler at a time until it is asked to stop or no work is left. The header stays free of
// C++20 so that the files built as C++17 for websocketpp can use it.
#include <cstdint>
#include <memory>
#include <string>

namespace platform::net {

// An event loop, driven one handler at a time.
class IIoPump {
public:
    virtual ~IIoPump() = default;
    // Waits for and runs one handler; false once the loop has stopped or has no work left.
    virtual bool RunOne() = 0;
    // Any thread: makes a waiting RunOne return at once, and every later one answer false.
    virtual void Interrupt() = 0;
};

class IoThread {
public:
    IoThread();
    ~IoThread();  // Stop with the default bound
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    static constexpr uint32_t kDefaultBoundMs = 2000;

    // False when a thread already runs here. The thread holds the pump, and with it whatever
    // the pump holds, until it ends.
    bool Start(const std::string& name, std::shared_ptr<IIoPump> pump);
    // Asks the thread to stop, interrupts the pump and waits up to boundMs. False when it did not
    // end by then: it is detached, never killed. True when it ended or never ran.
    bool Stop(uint32_t boundMs = kDefaultBoundMs);
    bool Running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
