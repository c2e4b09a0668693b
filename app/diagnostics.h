#pragma once
// The two reports the main loop writes into the log now and then: memory use of the machine,
// this program and its page renderers, and how every running broadcast is doing. Each decides
// by its own interval whether it writes, as one block without the time prefix; times are whole seconds of the caller's clock.
#include <cstdint>
#include <string>

#include "broadcast/stream_records.h"

namespace kestrava {

// What the statistics need of the broadcaster; the caller holds the streams lock around the call.
class IStreamStatsSource {
public:
    virtual ~IStreamStatsSource() = default;
    virtual int32_t GetStreamCount() = 0;
    // False for an index without an output; the query restarts the interval bit rate.
    virtual bool GetStreamStats(int32_t index, StreamStats& stats) = 0;
    // The stream's address (with its key); empty when it has none.
    virtual std::string GetStreamUrl(int32_t index) = 0;
};

// "16298" -> "16,298", whatever the process locale.
std::string GroupDigits(uint64_t value);
// The label right-aligned in 20 characters, then the value and the unit.
std::string ReportLine(const std::string& label, const std::string& value, const char* unit);
// The address with every key and credential hidden: in each "|"-separated part, the user
// information and everything after the last slash become as many asterisks.
std::string MaskStreamAddress(const std::string& address);

class CDiagnostics {
public:
    static constexpr int64_t kMemoryReportSeconds = 301;
    static constexpr int64_t kStatisticsSeconds = 300;

    // First call of a run writes at once; afterwards every 301 s. True when it wrote.
    bool WriteMemoryReport(int64_t now);
    // Null while no broadcaster exists (restarts the interval); the first block comes more than
    // 300 s after the broadcaster appeared. True when it wrote.
    bool WriteStreamStatistics(int64_t now, IStreamStatsSource* streams);

    static std::string BuildMemoryReport();
    static std::string BuildStreamStatistics(IStreamStatsSource& streams);

private:
    int64_t memoryClock_ = 0;
    int64_t statisticsClock_ = 0;
};

}  // namespace kestrava
