#include "tests/tools/fake_restream.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "tests/tools/wait_for.h"

namespace kvtest {
namespace {

// Gives an empty path when KV_SOURCE_DIR is not set, which makes Start return false.
std::filesystem::path Tool(const char* name) {
    const char* source = std::getenv("KV_SOURCE_DIR");
    return source ? std::filesystem::path(source) / "tests/tools" / name : std::filesystem::path();
}

}  // namespace

bool FakeRestream::Start(const std::filesystem::path& folder) {
    folder_ = folder;
    // Has to run first, as both servers are started with server.pem and server.key from this
    // folder.
    const std::filesystem::path makeCa = Tool("make_test_ca.sh");
    int status = -1;
    if (makeCa.empty() || !platform::sys::RunProgramAndWait("/bin/sh", {makeCa.string(), folder.string()}, &status) ||
        status != 0)
        return false;
    const std::filesystem::path pages = folder / "http";
    std::filesystem::create_directories(pages);
    if (!http_.Start(pages, folder / "server.pem", folder / "server.key")) return false;

    const std::filesystem::path portFile = folder / "socket.port";
    if (!socketServer_.Start("/usr/bin/python3", {Tool("fake_restream.py").string(), portFile.string(),
                                                  (folder / "socket.log").string(), (folder / "script.json").string(),
                                                  (folder / "server.pem").string(), (folder / "server.key").string()}))
        return false;
    // The port is not known until the port file holds a positive number, so this polls every 20 ms
    // for up to 10 seconds.
    if (!WaitUntil(
            [&] {
                std::ifstream(portFile) >> socketPort_;
                return socketPort_ > 0;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(20)))
        return false;
    // Set only now because the answer contains the socket's URL and so needs the port. The body is
    // itself JSON dumped to a string inside the route's JSON, hence the two dump calls.
    SetSessionStartRoute(nlohmann::json{{"status", 200},
                                        {"headers", {{"Content-Type", "application/json"}}},
                                        {"body", nlohmann::json{{"success", true},
                                                                {"data", {{"ws_api", SocketUrl()},
                                                                          {"session_id", "sid-1"},
                                                                          {"token", "tok-1"}}}}
                                                     .dump()}}
                             .dump());
    return true;
}

std::string FakeRestream::SocketUrl() const { return "wss://127.0.0.1:" + std::to_string(socketPort_) + "/session"; }

void FakeRestream::SetScript(const nlohmann::json& script) const {
    const std::filesystem::path file = folder_ / "script.json";
    // Written under another name and then renamed, so a reader of script.json does not meet a
    // half-written file. The temporary stream closes at the end of this statement, before the
    // rename.
    std::ofstream(file.string() + ".tmp") << script.dump();
    std::filesystem::rename(file.string() + ".tmp", file);
}

std::vector<nlohmann::json> FakeRestream::Events() const {
    std::vector<nlohmann::json> events;
    // Reads the log from the start on each call; a log that does not exist yet gives an empty
    // list.
    std::ifstream log(folder_ / "socket.log");
    for (std::string line; std::getline(log, line);) {
        // A line being written may be incomplete: stop before it.
        nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_discarded()) break;
        events.push_back(std::move(event));
    }
    return events;
}

std::vector<nlohmann::json> FakeRestream::Received() const {
    std::vector<nlohmann::json> messages;
    for (const nlohmann::json& event : Events()) {
        if (event["event"] != "message") continue;
        nlohmann::json message = nlohmann::json::parse(event["text"].get<std::string>(), nullptr, false);
        // Text that is not JSON becomes a null value instead of being dropped, so the positions
        // still match the order of the messages.
        messages.push_back(message.is_discarded() ? nlohmann::json() : std::move(message));
    }
    return messages;
}

int FakeRestream::Count(const std::string& event) const {
    int count = 0;
    for (const nlohmann::json& e : Events()) count += e["event"] == event;
    return count;
}

}  // namespace kvtest
