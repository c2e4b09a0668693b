#pragma once
// Objects there is one of in the process, made on first use. Each use says in a line why it
// lives for the whole process.
//
// NeverDestroyed: its destructor never runs, for state that threads may still touch after main
// has returned (a thread that overran its bounded join is detached, not killed). Declare it as a
// function-local static, so that it is made, thread-safely, by the first call:
//
//   Registry& TheRegistry() {
//       static platform::sys::NeverDestroyed<Registry> registry;
//       return *registry;
//   }
//
// Replaceable: a shared default made by a factory on first use, which tests replace with a
// fake; putting null back makes the default again on the next Get. Safe from any thread.
//
//   std::shared_ptr<IDriver> MakeRealDriver() { return std::make_shared<RealDriver>(); }
//   constinit platform::sys::Replaceable<IDriver> g_driver{&MakeRealDriver};
//   g_driver.Get()->Open();   // users
//   g_driver.Set(fake);       // a test
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace platform::sys {

template <typename T>
class NeverDestroyed {
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    // Deliberately leaves the object alone.
    ~NeverDestroyed() = default;

    T& operator*() { return *Get(); }
    T* operator->() { return Get(); }
    T* Get() { return std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

template <typename T>
class Replaceable {
public:
    using Factory = std::shared_ptr<T> (*)();

    // Constant-initialised as a global, so it is ready before any other global's constructor.
    explicit constexpr Replaceable(Factory makeDefault) : makeDefault_(makeDefault) {}
    Replaceable(const Replaceable&) = delete;
    Replaceable& operator=(const Replaceable&) = delete;

    // The installed object, or the default (made now when there is none).
    std::shared_ptr<T> Get() {
        std::lock_guard<std::mutex> guard(lock_);
        if (!object_) object_ = makeDefault_();
        return object_;
    }
    // Installs an object; null brings the default back on the next Get.
    void Set(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> guard(lock_);
        object_ = std::move(object);
    }

private:
    std::mutex lock_;
    const Factory makeDefault_;
    std::shared_ptr<T> object_;
};

}  // namespace platform::sys
