// The page renderer's pace and cost: the real brovix, started by the real link client as
// kestrava starts it, shows a 1280x720 page for 10 s. Prints the VIDEO records delivered per
// second (budget: 30), the CPU of brovix with every process of its Chromium (budget: 0.6 cores
// for the animation, 0.05 for a still page) and the time from the start to the first picture
// (budget: 1.5 s). Pictures are BGRA as kestrava's web-page source asks.
//
//   build/bin/page_renderer [bgr] [still] [three] [recover] [URL]
//     bgr      packed BGR pictures instead (brovix then converts each picture)
//     still    a page that shows one picture and then stands still, in place of the animation
//     three    three pages started together: each one's first picture (budget: all within 3 s)
//     recover  after the count, kills brovix's Chromium (SIGKILL) and prints how long the page
//              took to show again (budget: 5 s)
//     URL      another page to show (an address with "://" or a data: address)
// Run it by hand, three times, and give the load average beside each figure.
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "brovix/watchdog.h"
#include "platform/sys/named_mutex.h"
#include "video/sources/avlink/client.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kMeasured = std::chrono::seconds(10);
constexpr auto kFirstPictureBound = std::chrono::seconds(60);

// Redraws the whole canvas on every animation frame, so every frame is a new picture.
constexpr char kCanvasPage[] =
    "data:text/html,<body style='margin:0;overflow:hidden'><canvas id=c></canvas><script>"
    "const c=document.getElementById('c'),g=c.getContext('2d');c.width=innerWidth;c.height=innerHeight;"
    "let t=0;function f(){t++;g.fillStyle='hsl('+(t%25360)+',80%25,50%25)';g.fillRect(0,0,c.width,c.height);"
    "g.fillStyle='%23fff';g.font='64px sans-serif';g.fillText('frame '+t,40+(t*7)%25800,360);"
    "requestAnimationFrame(f)}f();</script></body>";
constexpr char kStillPage[] =
    "data:text/html,<body style='margin:0;background:%2336c;color:%23fff;font:64px sans-serif'>A still page</body>";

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

// The Chromium that brovix started (its child), -1 when there is none.
pid_t ChromiumOf(pid_t brovix) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "stat");
        std::string pid, name, state;
        pid_t parent = 0;
        if (file >> pid >> name >> state >> parent && parent == brovix && name.rfind("(chromium", 0) == 0)
            return pid_t(std::stol(pid));
    }
    return -1;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// One page renderer and the records it delivers.
struct Page {
    std::atomic<long> records{0};
    std::atomic<int64_t> firstNs{0};  // since `started`, 0 until the first record
    Clock::time_point started;
    std::unique_ptr<avlink::i_client> link;

    bool Start(const char* url, bool bgr) {
        link = std::make_unique<avlink::i_client>(KV_BROVIX);
        link->source().setVideoCallback(
            [](const uint8_t*, int32_t, void* user) {
                Page& page = *static_cast<Page*>(user);
                if (page.records++ == 0)
                    page.firstNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - page.started).count();
            },
            this);
        started = Clock::now();
        if (!link->source().open()) return false;
        link->source().setViewport(1280, 720);
        link->source().setImageFormat(bgr ? 0 : 1);
        link->source().setTarget(url);
        link->source().Update();
        return true;
    }
    bool AwaitFirst() {
        const auto giveUp = Clock::now() + kFirstPictureBound;
        while (records.load() == 0 && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return records.load() > 0;
    }
    double FirstSeconds() const { return double(firstNs.load()) / 1e9; }
    void Stop() {
        link->source().setVideoCallback({}, nullptr);
        link->source().close();
    }
};

// Kills the page's Chromium; the seconds until a picture of the Chromium brovix starts again.
double Recover(Page& page) {
    const pid_t brovix = page.link->peerPid();
    const pid_t chromium = ChromiumOf(brovix);
    if (chromium <= 0 || kill(chromium, SIGKILL) != 0) return -1;
    const auto killed = Clock::now();
    const auto giveUp = killed + kFirstPictureBound;
    pid_t again = -1;
    while ((again = ChromiumOf(brovix)) <= 0 || again == chromium) {
        if (Clock::now() > giveUp) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const long before = page.records.load();
    while (page.records.load() == before) {
        if (Clock::now() > giveUp) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::chrono::duration<double>(Clock::now() - killed).count();
}

int MeasureOne(const char* url, bool bgr, bool still, bool recover) {
    Page page;
    if (!page.Start(url, bgr)) {
        std::fprintf(stderr, "page_renderer: brovix did not start\n");
        return 1;
    }
    int status = 1;
    if (!page.AwaitFirst()) {
        std::fprintf(stderr, "page_renderer: no pictures from brovix\n");
    } else {
        // The page settles (and an animation gets going) before the count starts.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const pid_t brovix = page.link->peerPid();
        const long firstRecords = page.records.load();
        const double firstCpu = TreeCpuSeconds(brovix);
        const auto start = Clock::now();
        std::this_thread::sleep_for(kMeasured);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const long delivered = page.records.load() - firstRecords;
        const double cpu = TreeCpuSeconds(brovix) - firstCpu;
        std::printf("page_renderer %s %s 1280x720: %.1f VIDEO records/s (budget %s), %.3f cores (budget %s; "
                    "brovix with its Chromium, %.4f CPU s per record), first picture %.2f s (budget 1.5), "
                    "load %s\n",
                    still ? "still" : "animation", bgr ? "BGR" : "BGRA", delivered / seconds, still ? "-" : "30",
                    cpu / seconds, still ? "0.05" : "0.6", delivered ? cpu / delivered : 0.0, page.FirstSeconds(),
                    LoadAverage().c_str());
        status = 0;
        if (recover) {
            const double seconds = Recover(page);
            std::printf("page_renderer: Chromium killed, the page showed again after %.2f s (budget 5), load %s\n",
                        seconds, LoadAverage().c_str());
            if (seconds < 0) status = 1;
        }
    }
    page.Stop();
    return status;
}

int MeasureThree(bool bgr) {
    Page pages[3];
    for (Page& page : pages)
        if (!page.Start(kCanvasPage, bgr)) {
            std::fprintf(stderr, "page_renderer: brovix did not start\n");
            return 1;
        }
    int status = 0;
    std::printf("page_renderer three pages started together: first pictures after");
    for (Page& page : pages) {
        if (!page.AwaitFirst()) status = 1;
        std::printf(" %.2f s", page.FirstSeconds());
    }
    std::printf(" (budget: all within 3), load %s\n", LoadAverage().c_str());
    for (Page& page : pages) page.Stop();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    bool bgr = false, still = false, three = false, recover = false;
    const char* url = nullptr;
    for (int i = 1; i < argc; ++i) {
        bgr |= std::strcmp(argv[i], "bgr") == 0;
        still |= std::strcmp(argv[i], "still") == 0;
        three |= std::strcmp(argv[i], "three") == 0;
        recover |= std::strcmp(argv[i], "recover") == 0;
        if (std::strstr(argv[i], "://") || std::strncmp(argv[i], "data:", 5) == 0) url = argv[i];
    }
    if (!url) url = still ? kStillPage : kCanvasPage;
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
        status = three ? MeasureThree(bgr) : MeasureOne(url, bgr, still, recover);
    }
    std::filesystem::remove_all(runtime);
    return status;
}
