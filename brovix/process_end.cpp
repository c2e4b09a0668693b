#include "brovix/process_end.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace brovix {

namespace {

std::function<void()>& FinalStep() {
    static std::function<void()> step;
    return step;
}

}  // namespace

void SetFinalStep(std::function<void()> step) { FinalStep() = std::move(step); }

void EndProcess(int code) {
    static std::once_flag once;
    // A second caller blocks in call_once until the first has ended the process.
    std::call_once(once, [code] {
        if (FinalStep()) FinalStep()();
        std::fflush(stderr);
        _exit(code);
    });
    _exit(code);  // not reached
}

}  // namespace brovix
