#pragma once
// A streamer over the real engine with the small engine settings of the engine tests, the log
// lines it wrote since the test began, and bounded waits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/logfile.h"
#include "broadcast/engine/engine.h"
#include "broadcast/ff_streamer.h"
#include "tests/broadcast/engine_settings.h"
#include "tests/tools/wait_for.h"

namespace kvtest {

class StreamerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        logStart_ = std::filesystem::exists(g_logfile.Path()) ? std::filesystem::file_size(g_logfile.Path()) : 0;
        bcast::StreamerSetup setup;
        setup.format = Format();
        setup.lastFrameStamp = &lastFrameStamp_;
        streamer_ = std::make_unique<bcast::CFFStreamer>(setup);
        streamer_->SetFormat(Format(), nullptr);
    }
    void TearDown() override { streamer_.reset(); }

    // The log's lines since SetUp, without their time prefix.
    std::vector<std::string> LogLines() const {
        std::ifstream file(g_logfile.Path(), std::ios::binary);
        file.seekg(static_cast<std::streamoff>(logStart_));
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.size() > 9 ? line.substr(9) : line);  // "HH:MM:SS "
        }
        return lines;
    }
    int CountLines(const std::string& wanted) const {
        int count = 0;
        for (const auto& line : LogLines()) count += line == wanted;
        return count;
    }
    int CountLinesStartingWith(const std::string& prefix) const {
        int count = 0;
        for (const auto& line : LogLines()) count += line.rfind(prefix, 0) == 0;
        return count;
    }

    std::atomic<int64_t> lastFrameStamp_{0};
    std::unique_ptr<bcast::CFFStreamer> streamer_;
    uintmax_t logStart_ = 0;
};

}  // namespace kvtest
