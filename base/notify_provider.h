#pragma once
// The tip-notification settings of a project: providers by number, each with the site login
// whose room the chat client watches and the rules that say how a tip of a given size is shown.
// The open project owns one map; the chat client's tip path reads it, the settings dialog and a
// project load replace it, each holding the project's provider lock.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct NotifyRule {
    uint32_t amount = 0;       // the smallest tip, in site tokens, the rule applies to
    std::string image;         // a GIF path, or a bare name resolved in the user data folder
    int32_t durationType = 1;  // 1: duration in milliseconds; 0: duration counts GIF plays
    uint32_t duration = 6000;
    std::string text;          // "$NICK" and "$AMOUNT" are replaced when shown
    bool showAmount = true;    // the amount as the second text line
    bool showText = true;      // the text as the first text line

    bool operator==(const NotifyRule&) const = default;
};

struct NotifyProvider {
    std::vector<NotifyRule> rules;  // in the user's order, never sorted
    std::string user;               // a login name, not a secret
    std::string identifier;         // kept with the provider; the tip path does not use it
    bool active = false;

    bool operator==(const NotifyProvider&) const = default;
};

// Ascending by provider number.
using NotifyProviderMap = std::map<int32_t, NotifyProvider>;
