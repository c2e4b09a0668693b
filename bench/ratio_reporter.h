#pragma once
// Console reporter that keeps every run's real time and, at the end, prints each
// "Ours_<name>" beside "<reference>_<name>" (OpenCV unless the program names another) as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kvbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string heading, std::vector<std::string> pairs, std::string reference = "OpenCV")
        : heading_(std::move(heading)), pairs_(std::move(pairs)), reference_(std::move(reference)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) ms_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%s\n", heading_.c_str());
        for (const std::string& name : pairs_) {
            const auto ours = Find("Ours_" + name);
            const auto ref = Find(reference_ + "_" + name);
            if (ours == ms_.end() || ref == ms_.end()) continue;
            std::printf("  %-18s ours %7.3f ms   %s %7.3f ms   ratio %5.2f\n", name.c_str(), ours->second,
                        reference_.c_str(), ref->second, ours->second / ref->second);
        }
    }

private:
    // A run timed on the real clock or by the program itself (UseManualTime).
    std::map<std::string, double>::const_iterator Find(const std::string& name) const {
        const auto real = ms_.find(name + "/real_time");
        return real != ms_.end() ? real : ms_.find(name + "/manual_time");
    }

    std::string heading_;
    std::vector<std::string> pairs_;
    std::string reference_;
    std::map<std::string, double> ms_;
};

// main() of a benchmark program that reports its pairs as ratios.
inline int RunWithRatios(int argc, char** argv, std::string heading, std::vector<std::string> pairs,
                         std::string reference = "OpenCV") {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(heading), std::move(pairs), std::move(reference));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kvbench
