// kestrava: the live video mixer.
#include "app/benchmark_start.h"
#include "app/program_entry.h"
#include "main/run_kestrava.h"
#include "platform/gfx/parallel.h"
#include "platform/sys/quit_signals.h"

int main(int argc, char** argv) {
    const CommandLine commandLine = ReadCommandLine(ArgumentsOf(argc, argv));
    kestrava::SetBenchmarkStart(commandLine.benchmark, commandLine.benchmarkLiveOnly);
    // The compositor is budgeted for two cores; more raster workers beside the encoders' own
    // threads only add wake-ups.
    platform::gfx::SetWorkerCap(2);
    const platform::sys::QuitSignals quitSignals(QuitFromSignal);
    return KestravaMain(commandLine, RunKestrava);
}
