#pragma once
// One JSON message of the restream session protocol, being built or read: a JSON object whose
// keys stay sorted, so Dump() gives the same line for the same fields. Every value this side sets
// is a JSON string; a command carries its own id, as decimal text, in "command_id".
//
//   restreaming::command add("destination.add");   // "command" and a new "command_id"
//   add.Set("name", "3");
//   client->Send(add.Dump());  // {"command":"destination.add","command_id":"8","name":"3"}
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "broadcast/restream/restreaming.h"

namespace bcast {

// The process-wide command-id counter: the first id is 1. Any thread.
int64_t NextCommandId();

class restreaming::command {
public:
    // "command" = `text`, "command_id" = a new id.
    explicit command(const std::string& text);
    // Only "command_id" = a new id (the ping reply, whose fields the caller sets).
    command();
    virtual ~command() = default;

    // A received message, which takes no id: none when `json` is not JSON at all, no fields when
    // it is JSON but not an object.
    static std::optional<command> FromJson(const std::string& json);

    // Replaces the fields by the object in `json`; text that does not parse, or is not an object,
    // leaves no field. False only when the text is not JSON.
    bool Parse(const std::string& json);
    void Set(const std::string& key, const std::string& text);
    // The object on one line, keys sorted; text that is not UTF-8 is replaced, never thrown at.
    std::string Dump() const;

    // The field's text when it is a JSON string, else empty.
    std::string Text(const std::string& key) const;
    // True only for the JSON value true.
    bool IsTrue(const std::string& key) const;
    bool IsSessionPing() const;
    bool IsServerInfo() const;
    // The id this command was built with (0 for a parsed one).
    int64_t Id() const { return id_; }

private:
    struct Received {};
    explicit command(Received) {}

    nlohmann::json fields_ = nlohmann::json::object();
    int64_t id_ = 0;
};

}  // namespace bcast
