#include "base/logfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path FreshLogPath(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("kv-log-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path p = dir / name;
    fs::remove(p);
    return p;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TodayBanner() {
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char text[64];
    strftime(text, sizeof text, "\r\n%Y-%m-%d  =====================================\r\n\r\n", &local);
    return text;
}

// The text of a line "HH:MM:SS " + text + CR (getline took the LF). Checked by hand: a regular
// expression recurses once per character and overflows the stack on the long lines.
std::optional<std::string> LineText(const std::string& line) {
    static const std::regex kStamp(R"(\d\d:\d\d:\d\d )");
    constexpr size_t kStampSize = 9;
    if (line.size() < kStampSize + 1 || line.back() != '\r' ||
        !std::regex_match(line.begin(), line.begin() + kStampSize, kStamp))
        return std::nullopt;
    return line.substr(kStampSize, line.size() - kStampSize - 1);
}

}  // namespace

TEST(Logfile, BannerLinesAndClosingLineAreExactBytes) {
    fs::path p = FreshLogPath("format.log");
    {
        utility::CLogfile log(p);
        ASSERT_TRUE(log.IsOpen());
        EXPECT_TRUE(log.PrintW("Value %d of %s", 42, "x"));
        EXPECT_TRUE(log.PrintA("narrow %s", "line"));
        EXPECT_TRUE(log.WriteString("100% literal"));
        EXPECT_TRUE(log.Write("raw", 3));
    }
    std::string all = ReadAll(p);
    std::string banner = TodayBanner();
    ASSERT_EQ(banner.size(), 2 + 10 + 2 + 37 + 4u);
    ASSERT_EQ(all.substr(0, banner.size()), banner);
    std::string rest = all.substr(banner.size());
    std::regex expected(R"(\d\d:\d\d:\d\d Value 42 of x\r\n\d\d:\d\d:\d\d narrow line\r\n)"
                        R"(\d\d:\d\d:\d\d 100% literal\r\nraw\d\d:\d\d:\d\d Destroying global log object\r\n)");
    EXPECT_TRUE(std::regex_match(rest, expected)) << rest;
}

TEST(Logfile, SizeRuleAtOpenKeeps51200AndEmpties51201) {
    struct Case { size_t size; bool kept; };
    for (Case c : {Case{51200, true}, Case{51201, false}, Case{0, true}}) {
        fs::path p = FreshLogPath("size.log");
        std::ofstream(p, std::ios::binary) << std::string(c.size, 'x');
        { utility::CLogfile log(p); }
        std::string all = ReadAll(p);
        size_t expectedPrefix = c.kept ? c.size : 0;
        ASSERT_GE(all.size(), expectedPrefix + TodayBanner().size()) << c.size;
        EXPECT_EQ(all.substr(0, expectedPrefix), std::string(expectedPrefix, 'x')) << c.size;
        EXPECT_EQ(all.substr(expectedPrefix, TodayBanner().size()), TodayBanner()) << c.size;
    }
}

// The emptied text is kept beside the log, one copy, replaced at the next emptying.
TEST(Logfile, AnEmptiedLogIsKeptBesideItUntilTheNextEmptying) {
    fs::path p = FreshLogPath("kept.log");
    const fs::path previous = utility::PreviousLogPath(p);
    EXPECT_EQ(previous.filename(), "kept.log.1");
    fs::remove(previous);
    std::ofstream(p, std::ios::binary) << std::string(51201, 'a');
    { utility::CLogfile log(p); }
    EXPECT_EQ(ReadAll(previous), std::string(51201, 'a'));
    EXPECT_EQ(ReadAll(p).find("aaaa"), std::string::npos);
    { utility::CLogfile log(p); }  // small: appended, the copy stays
    EXPECT_EQ(ReadAll(previous), std::string(51201, 'a'));
    std::ofstream(p, std::ios::binary | std::ios::app) << std::string(51201, 'b');
    const std::string second = ReadAll(p);
    { utility::CLogfile log(p); }
    EXPECT_EQ(ReadAll(previous), second);
    EXPECT_FALSE(fs::exists(previous.string() + ".tmp"));
}

TEST(Logfile, TwoRunsGiveTwoBanners) {
    fs::path p = FreshLogPath("runs.log");
    { utility::CLogfile a(p); }
    { utility::CLogfile b(p); }
    std::string all = ReadAll(p);
    std::string banner = TodayBanner();
    EXPECT_EQ(all.find(banner), 0u);
    EXPECT_NE(all.find(banner, banner.size()), std::string::npos);
}

TEST(Logfile, ClosedLogRefusesEverything) {
    utility::CLogfile log{fs::path()};
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.PrintW("x"));
    EXPECT_FALSE(log.PrintA("x"));
    EXPECT_FALSE(log.WriteString("x"));
    EXPECT_FALSE(log.Write("x", 1));
    utility::CLogfile unwritable{fs::path("/proc/kv-no-such-dir/kestrava.log")};
    EXPECT_FALSE(unwritable.PrintW("x"));
}

// Sets (or, with null, removes) an environment variable for its lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Nothing else is left to say it: a log that cannot be opened says so in one line on stderr.
TEST(Logfile, UnopenableLogSaysSoOnceOnStderr) {
    char pattern[] = "/tmp/kv-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    std::ofstream(root / "plain-file") << "x";
    struct Case {
        const char* name;
        std::function<void()> open;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"unwritable file", [] { utility::CLogfile log{fs::path("/proc/kv-no-such-dir/kestrava.log")}; },
         "kestrava: no log is written: cannot open \"/proc/kv-no-such-dir/kestrava.log\": "},
        {"data folder below a file",
         [&root] {
             ScopedVariable data("XDG_DATA_HOME", (root / "plain-file").c_str());
             utility::CLogfile log;
         },
         "kestrava: no log is written: cannot open \"" + (root / "plain-file/Kestrava/kestrava.log").string() + "\": "},
        {"no data folder at all",
         [] {
             ScopedVariable data("XDG_DATA_HOME", nullptr), home("HOME", nullptr);
             utility::CLogfile log;
         },
         "kestrava: no log is written: the user data folder ($XDG_DATA_HOME/Kestrava) cannot be made\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        c.open();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    fs::remove_all(root);
}

TEST(Logfile, LongLinesAreCutAndBadUtf8Replaced) {
    fs::path p = FreshLogPath("long.log");
    {
        utility::CLogfile log(p);
        EXPECT_TRUE(log.PrintA("%s", std::string(5000, 'a').c_str()));
        std::string wide;
        for (int i = 0; i < 5000; ++i) wide += "\xC3\xA9";  // é
        EXPECT_TRUE(log.PrintW("%s", wide.c_str()));
        EXPECT_TRUE(log.PrintW("bad \xFF byte"));
        EXPECT_FALSE(log.WriteString(nullptr));
    }
    std::istringstream lines(ReadAll(p).substr(TodayBanner().size()));
    std::string line;
    std::vector<std::string> texts;
    while (std::getline(lines, line))
        if (const std::optional<std::string> text = LineText(line)) texts.push_back(*text);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::string(4096, 'a'));
    EXPECT_EQ(texts[1].size(), 4096u * 2);
    EXPECT_EQ(texts[2], "bad ? byte");
}

TEST(Logfile, ConcurrentWritersNeverTearOrInterleaveLines) {
    fs::path p = FreshLogPath("threads.log");
    constexpr int kThreads = 8, kLines = 1000;
    {
        utility::CLogfile log(p);
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i) log.PrintW("writer %d line %d %s", t, i, std::string(t * 10, 'z').c_str());
            });
        for (auto& w : writers) w.join();
    }
    std::istringstream lines(ReadAll(p).substr(TodayBanner().size()));
    std::string line;
    std::set<std::pair<int, int>> seen;
    std::regex shape(R"(\d\d:\d\d:\d\d writer (\d) line (\d+) (z*)\r)");
    std::smatch m;
    int others = 0;
    while (std::getline(lines, line)) {
        if (!std::regex_match(line, m, shape)) { ++others; continue; }
        int t = std::stoi(m[1]);
        EXPECT_EQ(m[3].length(), static_cast<size_t>(t * 10));
        seen.insert({t, std::stoi(m[2])});
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(others, 1);  // "Destroying global log object"
}

TEST(Logfile, GlobalLogLivesInUserDataFolder) {
    EXPECT_TRUE(g_logfile.IsOpen());
    EXPECT_EQ(g_logfile.Path().filename(), "kestrava.log");
    EXPECT_EQ(g_logfile.Path().parent_path().filename(), "Kestrava");
}
