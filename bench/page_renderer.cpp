// The page renderer's pace and cost: the real brovix, started by the real link client as
// kestrava starts it, shows a 1280x720 canvas animation for 10 s. Prints the VIDEO records
// delivered per second (budget: 30) and the CPU seconds per record of brovix with every process
// of its Chromium. Pictures are BGRA as kestrava's web-page source asks; "bgr" as the argument
// asks for packed BGR instead (brovix then converts each picture).
//
//   build/bin/page_renderer [bgr]
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "brovix/watchdog.h"
#include "platform/sys/named_mutex.h"
#include "video/sources/avlink/client.h"

namespace {

constexpr auto kMeasured = std::chrono::seconds(10);
constexpr auto kFirstPictureBound = std::chrono::seconds(60);

// Redraws the whole canvas on every animation frame, so every frame is a new picture.
constexpr char kCanvasPage[] =
    "data:text/html,<body style='margin:0;overflow:hidden'><canvas id=c></canvas><script>"
    "const c=document.getElementById('c'),g=c.getContext('2d');c.width=innerWidth;c.height=innerHeight;"
    "let t=0;function f(){t++;g.fillStyle='hsl('+(t%25360)+',80%25,50%25)';g.fillRect(0,0,c.width,c.height);"
    "g.fillStyle='%23fff';g.font='64px sans-serif';g.fillText('frame '+t,40+(t*7)%25800,360);"
    "requestAnimationFrame(f)}f();</script></body>";

// Seconds of CPU (user + system) of `pid` and every process below it.
double TreeCpuSeconds(pid_t root) {
    std::map<pid_t, pid_t> parentOf;
    std::map<pid_t, double> cpuOf;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        std::getline(file, stat);
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        long long values[14] = {};  // state, ppid, ..., utime (12th), stime (13th)
        fields >> field;
        for (long long& value : values) fields >> value;
        const pid_t pid = pid_t(std::stol(name));
        parentOf[pid] = pid_t(values[0]);
        cpuOf[pid] = double(values[10] + values[11]) / ticks;
    }
    double total = 0;
    for (const auto& [pid, cpu] : cpuOf) {
        for (pid_t at = pid; at > 1; at = parentOf.count(at) ? parentOf[at] : 0) {
            if (at == root) {
                total += cpu;
                break;
            }
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const bool bgr = argc > 1 && std::strcmp(argv[1], "bgr") == 0;
    // A runtime folder of its own: link names and the instance lock meet no running kestrava.
    std::string runtime = (std::filesystem::temp_directory_path() / "page-renderer-bench.XXXXXX").string();
    if (!mkdtemp(runtime.data())) return 1;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int status = 1;
    {
        platform::sys::NamedMutex instance;
        if (!instance.Open(brovix::kMainProgramInstanceLock) || !instance.Lock()) {
            std::fprintf(stderr, "page_renderer: cannot hold kestrava's instance lock\n");
            return 1;
        }
        std::atomic<long> records{0};
        avlink::i_client link(KV_BROVIX);
        link.source().setVideoCallback([](const uint8_t*, int32_t, void* user) { ++*static_cast<std::atomic<long>*>(user); },
                                       &records);
        if (!link.source().open()) {
            std::fprintf(stderr, "page_renderer: brovix did not start\n");
        } else {
            link.source().setViewport(1280, 720);
            link.source().setImageFormat(bgr ? 0 : 1);
            link.source().setTarget(kCanvasPage);
            link.source().Update();
            const auto giveUp = std::chrono::steady_clock::now() + kFirstPictureBound;
            while (records.load() < 10 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (records.load() < 10) {
                std::fprintf(stderr, "page_renderer: no pictures from brovix\n");
            } else {
                const pid_t brovix = link.peerPid();
                const long firstRecords = records.load();
                const double firstCpu = TreeCpuSeconds(brovix);
                const auto start = std::chrono::steady_clock::now();
                std::this_thread::sleep_for(kMeasured);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const long delivered = records.load() - firstRecords;
                const double cpu = TreeCpuSeconds(brovix) - firstCpu;
                std::printf("page_renderer %s 1280x720: %.1f VIDEO records/s (budget 30), %.4f CPU s per record "
                            "(brovix with its Chromium, %.2f CPU s in %.1f s)\n",
                            bgr ? "BGR" : "BGRA", delivered / seconds, delivered ? cpu / delivered : 0.0, cpu, seconds);
                status = 0;
            }
            link.source().setVideoCallback({}, nullptr);
            link.source().close();
        }
    }
    std::filesystem::remove_all(runtime);
    return status;
}
