#pragma once
// The image and web test plug-ins, loaded into the application and journaling every call they
// get to a file (KV_PLUGIN_JOURNAL), and that journal read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"

namespace kvtest {

class PluginJournal {
public:
    explicit PluginJournal(std::filesystem::path file) : file_(std::move(file)) {}

    void LoadPlugins(kestrava::CApp& app) const {
        setenv("KV_PLUGIN_JOURNAL", file_.c_str(), 1);
        for (const char* name : {"image", "web"})
            EXPECT_TRUE(app.Plugins().loadPlugin(std::string(KV_TEST_PLUGIN_DIR) + "/" + name + ".so")) << name;
    }
    // Lines from line `from` on that start with the call's name; `end`, when given, gets the
    // number of lines read.
    std::vector<std::string> Calls(const std::string& call, size_t from = 0, size_t* end = nullptr) const {
        std::ifstream in(file_);
        std::vector<std::string> calls;
        size_t number = 0;
        for (std::string line; std::getline(in, line); ++number)
            if (number >= from && line.rfind(call + " ", 0) == 0) calls.push_back(line);
        if (end) *end = number;
        return calls;
    }

private:
    std::filesystem::path file_;
};

}  // namespace kvtest
