// The program as the end-to-end tests run it: the real entry and application object, with every
// message box answered from a script (KV_TEST_BOX_ANSWER, default Yes) and written to the file
// KV_TEST_BOXES as "caption|text" lines when the program ends.
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/program_entry.h"
#include "app/run_kestrava.h"
#include "platform/ui/scripted_message_box.h"

int main(int argc, char** argv) {
    platform::ui::ScriptedMessageBox boxes;
    const char* answer = std::getenv("KV_TEST_BOX_ANSWER");
    boxes.SetFallbackAnswer(answer ? std::atoi(answer) : platform::ui::IDYES);

    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    InstallQuitSignals();
    const int code = KestravaMain(commandLine, RunKestrava);

    if (const char* file = std::getenv("KV_TEST_BOXES")) {
        std::ofstream out(file);
        for (const auto& box : boxes.Boxes()) out << box.caption << '|' << box.text << '\n';
    }
    return code;
}
