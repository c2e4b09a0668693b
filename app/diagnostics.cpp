/*
 * Builds the memory and stream reports for the log and decides when each is due. The Write methods
 * compare the caller's time with a clock of their own, have the matching Build method make the
 * text, and write it as one block. A clock at 0 means not started, but the two differ: the memory
 * report goes out on the first call, while the statistics first wait out an interval. Stream
 * addresses are masked before they enter a report.
 */
#include "app/diagnostics.h"

#include <vector>

#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/process_stats.h"
#include "platform/sys/format.h"
#include "platform/sys/process.h"
#include "platform/sys/system_memory.h"

namespace kestrava {

namespace {

constexpr size_t kLabelWidth = 20;
constexpr char kBrowserExecutable[] = "brovix";

// The shift rounds down, so anything under 1 MiB shows as 0.
std::string Mebibytes(uint64_t bytes) { return GroupDigits(bytes >> 20); }

std::string MaskPart(const std::string& part) {
    std::string masked(part);
    const size_t scheme = masked.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = masked.find('/', hostStart);
    // The search runs backwards from the path's first slash, so an "@" in the path is not taken
    // for the sign-in's end, and a password that holds an "@" is covered whole.
    const size_t at = masked.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= hostStart)
        masked.replace(hostStart, at - hostStart, at - hostStart, '*');
    const size_t lastSlash = masked.rfind('/');
    if (lastSlash != std::string::npos && lastSlash >= hostStart)
        masked.replace(lastSlash + 1, std::string::npos, masked.size() - lastSlash - 1, '*');
    return masked;
}

// Reports go in as they are, without the time prefix of ordinary lines.
void WriteBlock(const std::string& text) { g_logfile.Write(text.data(), text.size()); }

// This program's page renderers, with their Chromium below them: a renderer left by a program
// that ended, or another user's, is not ours to report.
std::vector<pid_t> OwnBrowsers() {
    std::vector<pid_t> own;
    for (const pid_t pid : platform::sys::ProcessesByExecutableName(kBrowserExecutable))
        if (platform::sys::ParentProcessOf(pid) == platform::sys::CurrentProcessId()) own.push_back(pid);
    return own;
}

}  // namespace

// Works from the right, so an inserted comma never shifts the places still to come: 1234567
// becomes 1234,567 and then 1,234,567.
std::string GroupDigits(uint64_t value) {
    std::string digits = std::to_string(value);
    for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

std::string ReportLine(const std::string& label, const std::string& value, const char* unit) {
    // The test also keeps the unsigned subtraction from wrapping; a label of 20 characters or more
    // is printed in full without padding.
    std::string line = label.size() < kLabelWidth ? std::string(kLabelWidth - label.size(), ' ') : std::string();
    return line + label + value + unit + "\r\n";
}

// An address may hold several parts joined by "|". Each is masked alone, because masking the whole
// text would cover only the last part's key.
std::string MaskStreamAddress(const std::string& address) {
    std::string masked;
    size_t start = 0;
    for (;;) {
        const size_t bar = address.find('|', start);
        masked += MaskPart(address.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return masked;
        masked += '|';
        start = bar + 1;
    }
}

std::string CDiagnostics::BuildMemoryReport() {
    platform::sys::SystemMemory memory;
    platform::sys::ReadSystemMemory(memory);
    std::string text = "Memory usage:\r\n\r\n";
    text += ReportLine("Total RAM : ", Mebibytes(memory.totalBytes), " MiB");
    text += ReportLine("Free RAM : ", Mebibytes(memory.availableBytes), " MiB");
    text += ReportLine("RAM Load : ", GroupDigits(memory.loadPercent), "%");
    text += ReportLine("Kestrava RAM : ", Mebibytes(GetProcessMemory(false)), " MiB");
    text += ReportLine("Kestrava CPU : ", platform::sys::Format("%.1f", static_cast<double>(GetCpuLoad(false))), "%");
    const uint64_t browser = platform::sys::ProcessTreeWorkingSet(OwnBrowsers());
    // Zero means no renderer was found or measured, and the line is left out.
    if (browser != 0) text += ReportLine("Browser RAM : ", Mebibytes(browser), " MiB");
    return text;
}

bool CDiagnostics::WriteMemoryReport(int64_t now) {
    if (memoryClock_ != 0 && now - memoryClock_ < kMemoryReportSeconds) return false;
    // The interval runs from the last report written, not from the last call.
    memoryClock_ = now;
    WriteBlock(BuildMemoryReport());
    return true;
}

std::string CDiagnostics::BuildStreamStatistics(IStreamStatsSource& streams) {
    const int32_t count = streams.GetStreamCount();
    std::string text = "Stream statistics:\r\n";
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        // Fresh for each stream, so no figure carries over from the one before.
        StreamStats stats;
        if (!streams.GetStreamStats(i, stats)) continue;
        const std::string url = streams.GetStreamUrl(i);
        if (url.empty()) continue;
        any = true;
        text += "\r\n" + ReportLine("Stream : ", MaskStreamAddress(url), "");
        text += ReportLine("Video queue : ", GroupDigits(stats.videoQueued), " packets");
        text += ReportLine("Audio queue : ", GroupDigits(stats.audioQueued), " packets");
        // Added before dividing, so the remainders count: 1000 and 1000 bytes give 1 KiB, where
        // dividing each first would give 0.
        text += ReportLine("Sent : ", GroupDigits((stats.videoBytes + stats.audioBytes) / 1024), " KiB");
        if (stats.failedWrites > 0) text += ReportLine("Dropped : ", GroupDigits(stats.failedWrites), " packets");
        // Pictures the encoder had no room for: a machine too slow for the stream's settings.
        if (stats.droppedPictures > 0)
            text += ReportLine("Frames dropped : ", GroupDigits(stats.droppedPictures), " frames");
        text += ReportLine("Bitrate : ", GroupDigits(stats.intervalBitRate / 1024), " Kibit/s");
        text += ReportLine("Average : ", GroupDigits(stats.averageBitRate / 1024), " Kibit/s");
    }
    // The heading alone is no report: without a stream that has both figures and an address, the
    // text is empty and the caller writes nothing.
    return any ? text : std::string();
}

bool CDiagnostics::WriteStreamStatistics(int64_t now, IStreamStatsSource* streams) {
    if (!streams) {
        // With the streams gone the clock restarts, so the next broadcast waits its own interval
        // before its first report.
        statisticsClock_ = 0;
        return false;
    }
    if (statisticsClock_ == 0) {
        statisticsClock_ = now;
        return false;
    }
    if (now - statisticsClock_ <= kStatisticsSeconds) return false;
    // Set before the report is built, so an empty or failed one is not tried again until another
    // interval has passed.
    statisticsClock_ = now;
    // A failure while collecting figures ends here as a log line and a false result; it does not
    // reach the caller.
    try {
        const std::string text = BuildStreamStatistics(*streams);
        if (text.empty()) return false;
        WriteBlock(text);
        return true;
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Error collecting stream statistics: %s", e.Message());
    } catch (...) {
        g_logfile.PrintW("Error collecting stream statistics: [Unknown]");
    }
    return false;
}

}  // namespace kestrava
