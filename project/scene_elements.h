#pragma once
// The "scenes" element of the project file: each scene with its video context, canvas and
// canvas post-effects, and its audio context. Reading makes one scene per "scene", applies the
// canvas settings to the new scene's video at once and collects the sources of scene i as
// SourceDesc records in project.pendingSources[i] (source_elements.h); the core makes the
// sources after the load.
class CProject;

namespace kestrava {

class CXmlNode;

// Empties the project's scene list, then reads the first "scenes" below the root in document
// order. A number that does not parse ends the load (an exception).
void ReadScenesElement(const CXmlNode* root, CProject& project);

}  // namespace kestrava
