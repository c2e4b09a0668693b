#include "broadcast/engine/settings_match.h"

#include <cstring>

namespace bcast {
namespace {

bool SameText(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

// The last pair of the dictionary with this name, or null.
const CStrDict::Pair* FindLast(const CStrDict& dict, const char* key) {
    for (size_t i = dict.Count(); i > 0; --i) {
        const CStrDict::Pair& pair = dict.At(i - 1);
        if (SameText(pair.key, key)) return &pair;
    }
    return nullptr;
}

// Every name of `from` is in `in`, with the same value as the last pair of that name there.
bool Covers(const CStrDict& from, const CStrDict& in) {
    for (size_t i = 0; i < from.Count(); ++i) {
        const CStrDict::Pair& pair = from.At(i);
        const CStrDict::Pair* other = FindLast(in, pair.key);
        if (!other || !SameText(FindLast(from, pair.key)->value, other->value)) return false;
    }
    return true;
}

}  // namespace

bool OptionDictsEqual(const CStrDict& a, const CStrDict& b) {
    return a.Count() == b.Count() && Covers(a, b) && Covers(b, a);
}

bool SettingsShareEncoders(const StreamSettings& a, const StreamSettings& b) {
    return a.format == b.format && a.audioCodec == b.audioCodec && OptionDictsEqual(a.audioOptions, b.audioOptions) &&
           OptionDictsEqual(a.videoOptions, b.videoOptions) && a.videoCodec == b.videoCodec;
}

}  // namespace bcast
