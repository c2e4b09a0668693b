#pragma once
// window.kestrava, the object every frame of every page brovix shows gets before any script of
// its own runs: "pluginVersion" ("Kestrava") and the functions getCurrentScene and getStatus,
// which return undefined. All are plain properties (writable, enumerable, deletable).
#include <string>

namespace brovix {

// The script that makes it, run in every new document (sub-frames' too).
const std::string& PageObjectScript();

}  // namespace brovix
