#pragma once
// The children of the project file's root, written in their fixed order and found by name when
// read (their order in the file does not matter).
class CProject;

namespace kestrava {

class CXmlFile;
class CXmlNode;

void WriteProjectElements(CXmlFile& file, const CProject& project);
// `top` is the "project" element.
void ReadProjectElements(const CXmlNode& top, CProject& project);

}  // namespace kestrava
