#pragma once
// Finding a video source of a scene by the id text and kind the user interface names it by. The
// layer and effect commands need the exact id and the kind; the name commands the id alone; only
// the removal forgives letter case, so a record typed by hand still removes its source.
#include <cstdint>
#include <optional>
#include <string>

namespace vcapture {
class ICaptureContext;
class ICaptureSource;
}

namespace kestrava {

enum class IdMatch { kExact, kIgnoringCase };

// The first source of the context, in collection order, whose id text matches and whose kind
// (CaptureTypeToSourceKind of its type) equals `kind` when one is given. Null for a null context,
// one without sources, or no match.
vcapture::ICaptureSource* FindVideoSource(vcapture::ICaptureContext* context, const std::string& id,
                                          std::optional<int32_t> kind, IdMatch match = IdMatch::kExact);

}  // namespace kestrava
