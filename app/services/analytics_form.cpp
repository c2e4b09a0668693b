/*
 * Builds the text of one usage event. AnalyticsForm writes the field names and separators
 * literally and passes each value through FormEncode, which decides byte by byte with StaysAsIs.
 */
#include "app/services/analytics_form.h"

namespace kestrava {

namespace {

// Explicit ranges keep the answer independent of the locale, and bytes from 0x80 up are always
// escaped.
bool StaysAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

}  // namespace

std::string FormEncode(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char byte : value) {
        // Unsigned, because a negative char would give a negative index into kHex below.
        const auto c = static_cast<unsigned char>(byte);
        if (StaysAsIs(c)) {
            encoded += byte;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            // High half first: "&" is 0x26 and becomes "%26"; a literal "+" becomes "%2B" and so
            // differs from a space.
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

std::string AnalyticsForm(const AnalyticsEvent& event) {
    std::string form = "v=1&t=event&tid=" + FormEncode(event.trackingId) + "&cid=" + FormEncode(event.clientId) +
                       "&an=" + FormEncode(event.appName) + "&av=" + FormEncode(event.appVersion) +
                       "&ec=" + FormEncode(event.category) + "&ea=" + FormEncode(event.action);
    if (!event.label.empty()) form += "&el=" + FormEncode(event.label);
    return form;
}

}  // namespace kestrava
