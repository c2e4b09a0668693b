/*
 * Answers the view's action and command requests from scripts kept per side and code, and logs
 * each request. Both registrations share Handle; the Side passed as context tells it which side
 * called and which object to use. The answer runs after the lock is released, so it may trigger
 * another request or read the log without a deadlock.
 */
#include "tests/tools/fake_core.h"

namespace kvtest {

FakeCore::FakeCore(ui::CView& view) : view_(view) {
    view_.SetActionHandler(&FakeCore::Handle, &action_);
    view_.SetCommandHandler(&FakeCore::Handle, &command_);
}

FakeCore::~FakeCore() {
    view_.SetActionHandler(nullptr, nullptr);
    view_.SetCommandHandler(nullptr, nullptr);
}

int64_t FakeCore::Handle(uint32_t code, void* context, void* record) {
    const auto* side = static_cast<const Side*>(context);
    FakeCore& core = *side->core;
    std::function<int64_t(void*)> answer;
    {
        std::lock_guard<std::mutex> guard(core.lock_);
        const auto it = core.scripts_.find({side->kind, code});
        std::any copy;
        if (it != core.scripts_.end()) {
            // Copied before the answer runs, since the answer may change the caller's record.
            copy = it->second.copy(record);
            answer = it->second.answer;
        }
        core.calls_.push_back({side->kind, code, std::move(copy)});
    }
    return answer ? answer(record) : 0;
}

std::vector<FakeCore::Call> FakeCore::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::vector<uint32_t> FakeCore::Codes() const {
    std::vector<uint32_t> codes;
    for (const Call& call : Calls()) codes.push_back(call.code);
    return codes;
}

void FakeCore::ClearCalls() {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
}

}  // namespace kvtest
