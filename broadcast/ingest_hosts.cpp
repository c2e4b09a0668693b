/*
 * Turns the table's text into a map from service index and region label to host. ParseLine checks
 * the fields of one line; ParseIngestHosts adds line numbers and finds repeats, and goes on after
 * a bad line, so one mistake costs one entry.
 */
#include "broadcast/ingest_hosts.h"

#include "platform/sys/format.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// Why the line cannot be used, or empty when it is fine.
std::string ParseLine(std::string_view line, int32_t& index, std::string& label, std::string& host) {
    size_t tab1 = line.find('\t');
    // Without a first tab the second search is skipped, since npos + 1 would wrap round to 0.
    size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos)
        return "expected service index, region label and host separated by single tabs";
    std::string_view indexText = line.substr(0, tab1);
    auto [end, ec] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
    // The number must fill the whole field: "12a" stops at the "a" and is refused, as are "-1" and
    // a value too large for int32_t.
    if (indexText.empty() || ec != std::errc() || end != indexText.data() + indexText.size() || index < 0)
        return "service index \"" + std::string(indexText) + "\" is not a number";
    label = line.substr(tab1 + 1, tab2 - tab1 - 1);
    host = line.substr(tab2 + 1);
    // An empty host passes, as there is no character to refuse.
    for (char c : host) {
        if (!IsHostCharacter(c)) return "host \"" + host + "\" may hold only letters, digits, '-' and '.'";
    }
    return {};
}

}  // namespace

IngestHostTable ParseIngestHosts(std::string_view text, std::vector<std::string>& errors) {
    IngestHostTable table;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without a line break leaves the text empty, which ends the loop.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        // The file is read in binary mode, so lines ending in CR LF still carry the CR here.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        int32_t index = 0;
        std::string label, host;
        std::string problem = ParseLine(line, index, label, host);
        if (problem.empty()) {
            // try_emplace leaves an existing entry alone: the first line wins, and its number goes
            // into the message.
            auto [it, added] = table.try_emplace({index, label}, IngestHost{host, lineNumber});
            if (!added) problem = platform::sys::Format("repeats the server of line %d", it->second.line);
        }
        if (!problem.empty()) errors.push_back(platform::sys::Format("line %d: %s", lineNumber, problem.c_str()));
    }
    return table;
}

std::optional<IngestHostTable> LoadIngestHosts(const std::filesystem::path& path, std::vector<std::string>& errors) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        errors.push_back(std::string("cannot be read: ") + std::strerror(errno));
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        errors.push_back("cannot be read");
        return std::nullopt;
    }
    return ParseIngestHosts(text.str(), errors);
}
