#pragma once
// The application core as the user interface sees it, for UI tests: registered with the view as
// its action and command handler, it records every request (code and a deep copy of the record)
// and answers each code from a script. Any thread.
//
//   kvtest::FakeCore core(view);
//   core.OnCommand<EffectParamDesc>(66, [](EffectParamDesc& e) { e.enabled = 1; return 1; });
//   ... click the control ...
//   EXPECT_EQ(core.Codes(), (std::vector<uint32_t>{67, 66}));
//   EXPECT_EQ(core.RecordAt<EffectParamDesc>(0).enabled, 1);
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "view/view.h"

namespace kvtest {

class FakeCore {
public:
    enum class Kind { kAction, kCommand };
    struct Call {
        Kind kind;
        uint32_t code;
        std::any record;  // a copy as the request arrived; empty for codes without a script
    };

    explicit FakeCore(ui::CView& view);
    // Unregisters from the view.
    ~FakeCore();
    FakeCore(const FakeCore&) = delete;
    FakeCore& operator=(const FakeCore&) = delete;

    // Scripts a code whose record is an R: each request is recorded with a copy of its R, then
    // `answer` (when given) may change the caller's record and gives the result (else 0).
    template <class R>
    void OnCommand(uint32_t code, std::function<int64_t(R&)> answer = {}) {
        Script<R>(Kind::kCommand, code, std::move(answer));
    }
    template <class R>
    void OnAction(uint32_t code, std::function<int64_t(R&)> answer = {}) {
        Script<R>(Kind::kAction, code, std::move(answer));
    }

    // Scripts a code that carries no record and answers by its result alone.
    void OnBareCommand(uint32_t code, std::function<int64_t()> answer) { ScriptBare(Kind::kCommand, code, answer); }
    void OnBareAction(uint32_t code, std::function<int64_t()> answer) { ScriptBare(Kind::kAction, code, answer); }

    std::vector<Call> Calls() const;
    // The codes of the requests in order, actions and commands together.
    std::vector<uint32_t> Codes() const;
    template <class R>
    R RecordAt(size_t index) const {
        return std::any_cast<R>(Calls().at(index).record);
    }
    void ClearCalls();

private:
    struct Side {
        FakeCore* core;
        Kind kind;
    };
    struct Entry {
        std::function<std::any(void*)> copy;
        std::function<int64_t(void*)> answer;
    };

    template <class R>
    void Script(Kind kind, uint32_t code, std::function<int64_t(R&)> answer) {
        Entry entry;
        entry.copy = [](void* record) { return record ? std::any(*static_cast<R*>(record)) : std::any(); };
        if (answer) entry.answer = [answer](void* record) { return record ? answer(*static_cast<R*>(record)) : 0; };
        std::lock_guard<std::mutex> guard(lock_);
        scripts_[{kind, code}] = std::move(entry);
    }
    void ScriptBare(Kind kind, uint32_t code, std::function<int64_t()> answer) {
        Entry entry;
        entry.copy = [](void*) { return std::any(); };
        entry.answer = [answer](void*) { return answer(); };
        std::lock_guard<std::mutex> guard(lock_);
        scripts_[{kind, code}] = std::move(entry);
    }
    static int64_t Handle(uint32_t code, void* context, void* record);

    ui::CView& view_;
    Side action_{this, Kind::kAction};
    Side command_{this, Kind::kCommand};
    mutable std::mutex lock_;  // guards scripts_ and calls_; never held while an answer runs
    std::map<std::pair<Kind, uint32_t>, Entry> scripts_;
    std::vector<Call> calls_;
};

}  // namespace kvtest
