#pragma once
// Whether an output's settings can share an existing encoder configuration: same numbers, same
// encoders and the same options. URL and format name never take part.
#include "base/str_dict.h"
#include "broadcast/stream_records.h"

namespace bcast {

// Equal when both hold the same option names (each name looked for in the other, the last pair
// of a name counting) with equal values; an absent value equals only an absent value.
bool OptionDictsEqual(const CStrDict& a, const CStrDict& b);

bool SettingsShareEncoders(const StreamSettings& a, const StreamSettings& b);

}  // namespace bcast
