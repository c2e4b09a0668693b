#pragma once
// The project's broadcast channels: "streams" with one "stream" per channel. Stream keys,
// passwords and tokens are stored sealed for the current user (see protected_text.h).
#include <vector>

#include "broadcast/stream_channel.h"

namespace kestrava {

class CXmlNode;

// Empties the list, then fills it from the first "streams" in document order below `root`.
void ReadStreamsElement(const CXmlNode* root, std::vector<StreamChannel>& channels);
// Reads the attributes of one "stream" into the channel. Numbers that do not parse throw.
void ReadStreamElement(const CXmlNode& node, StreamChannel& channel);

}  // namespace kestrava
