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
            const auto ours = ms_.find("Ours_" + name + "/real_time");
            const auto ref = ms_.find(reference_ + "_" + name + "/real_time");
            if (ours == ms_.end() || ref == ms_.end()) continue;
            std::printf("  %-18s ours %7.3f ms   %s %7.3f ms   ratio %5.2f\n", name.c_str(), ours->second,
                        reference_.c_str(), ref->second, ours->second / ref->second);
        }
    }

private:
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
