// kestrava: the live video mixer.
#include <malloc.h>

#include "app/benchmark_start.h"
#include "app/program_entry.h"
#include "main/run_kestrava.h"
#include "platform/gfx/parallel.h"
#include "platform/sys/core_dumps.h"
#include "platform/sys/quit_signals.h"

int main(int argc, char** argv) {
    platform::sys::KeepSecretsOutOfCoreDumps();
    // Frame-sized blocks (a megabyte and more) get mappings of their own, given back when freed.
    // Left to itself glibc raises its mmap threshold past them once the first is freed, serves
    // them from per-thread arenas, and those arenas keep what each backlog of frames made them
    // take: resident memory crept up through a long run while the live heap stayed flat.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const CommandLine commandLine = ReadCommandLine(ArgumentsOf(argc, argv));
    kestrava::SetBenchmarkStart(commandLine.benchmark, commandLine.benchmarkLiveOnly);
    // The compositor is budgeted for two cores; more raster workers beside the encoders' own
    // threads only add wake-ups.
    platform::gfx::SetWorkerCap(2);
    const platform::sys::QuitSignals quitSignals(QuitFromSignal);
    return KestravaMain(commandLine, RunKestrava);
}
