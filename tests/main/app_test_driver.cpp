// The program as the end-to-end tests run it: the real entry and application object, with every
// message box answered from a script (KV_TEST_BOX_ANSWER, default Yes) and written to the file
// KV_TEST_BOXES as "caption|text" lines when the program ends. With KV_TEST_REAL_BOXES set the
// real boxes are shown instead and wait for an answer (the quit tests leave one open).
// "/benchmark" starts the program's channels as it does for kestrava itself.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/benchmark_start.h"
#include "app/program_entry.h"
#include "main/run_kestrava.h"
#include "platform/sys/quit_signals.h"
#include "platform/ui/scripted_message_box.h"

int main(int argc, char** argv) {
    std::optional<platform::ui::ScriptedMessageBox> boxes;
    if (!std::getenv("KV_TEST_REAL_BOXES")) {
        boxes.emplace();
        const char* answer = std::getenv("KV_TEST_BOX_ANSWER");
        boxes->SetFallbackAnswer(answer ? std::atoi(answer) : platform::ui::IDYES);
    }

    const CommandLine commandLine = ReadCommandLine(ArgumentsOf(argc, argv));
    kestrava::SetBenchmarkStart(commandLine.benchmark);
    const platform::sys::QuitSignals quitSignals(QuitFromSignal);
    const int code = KestravaMain(commandLine, RunKestrava);

    if (const char* file = std::getenv("KV_TEST_BOXES"); file && boxes) {
        std::ofstream out(file);
        for (const auto& box : boxes->Boxes()) out << box.caption << '|' << box.text << '\n';
    }
    return code;
}
