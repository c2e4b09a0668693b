/*
 * Writes the broadcast channels as "stream" elements and reads them back. The address, key,
 * password and token pass through ProtectText on the way out and UnprotectText on the way in. The
 * attribute's name is the second argument of both calls, so renaming an attribute on one side only
 * breaks the match.
 */
#include "project/stream_elements.h"

#include "project/number_text.h"
#include "project/protected_text.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

namespace kestrava {

CXmlFile& CXmlFile::WriteStreams(const std::vector<StreamChannel>& channels) {
    // No element is written for an empty list; ReadStreamsElement turns a missing "streams" back
    // into an empty list.
    if (channels.empty()) return *this;
    OpenTag("streams");
    for (const StreamChannel& channel : channels) WriteStream(channel);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteStream(const StreamChannel& channel) {
    OpenTag("stream");
    WriteAttribute("channel", FormatInt32(channel.serviceIndex));
    WriteAttribute("name", channel.displayName);
    // Sealed like the key: custom servers often carry the key in the address's path
    // (rtmp://host/app/KEY), and a password may sit in its user information.
    WriteAttribute("url", ProtectText(channel.url, "url"));
    WriteAttribute("key", ProtectText(channel.streamKey, "key"));
    WriteAttribute("user", channel.user);
    WriteAttribute("pass", ProtectText(channel.password, "pass"));
    WriteAttribute("token", ProtectText(channel.token, "token"));
    WriteAttribute("preset", channel.preset);
    WriteAttribute("active", channel.active ? "1" : "0");
    return CloseTag();
}

void ReadStreamsElement(const CXmlNode* root, std::vector<StreamChannel>& channels) {
    // Cleared before the lookup, so a project without "streams" does not keep the channels of the
    // one before.
    channels.clear();
    const CXmlNode* streams = root ? root->FindFirst("streams") : nullptr;
    if (!streams) return;
    for (const CXmlNode* child = streams->FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() != "stream") continue;
        StreamChannel channel;
        ReadStreamElement(*child, channel);
        channels.push_back(channel);
    }
}

void ReadStreamElement(const CXmlNode& node, StreamChannel& channel) {
    for (const auto& [name, value] : node.Attributes()) {
        // Written signed but read through the wrapping unsigned parse, then cast back to signed.
        if (name == "channel") channel.serviceIndex = static_cast<int32_t>(ParseUInt32Wrapping(value));
        else if (name == "name") channel.displayName = value;
        else if (name == "url") channel.url = UnprotectText(value, name);
        else if (name == "key") channel.streamKey = UnprotectText(value, name);
        else if (name == "user") channel.user = value;
        else if (name == "pass") channel.password = UnprotectText(value, name);
        else if (name == "token") channel.token = UnprotectText(value, name);
        else if (name == "preset") channel.preset = value;
        else if (name == "active") channel.active = value.empty() || value[0] != '0';
        // Old files carry the picture size and rate; they are checked and dropped.
        else if (name == "vsw" || name == "vsh") ParseInt32(value);
        else if (name == "fps") ParseFloat(value);
    }
}

}  // namespace kestrava
