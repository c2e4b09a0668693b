#pragma once
// What a project file written by another version holds beyond what this one reads: unknown
// attributes, unknown elements, effects and sources of kinds this version does not have. The
// file's document is kept as it was read; a save merges the document it writes into it, so all
// of that stays in place, while what the user changed or removed is written anew.
#include <string>
#include <utility>
#include <vector>

namespace kestrava {

// An element as a file holds it: names with their prefixes, attributes in file order, the text
// directly after the start tag and the child elements.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<XmlElement> children;
};

// The written document with what only the kept one holds put back in place:
// - an element of the written document takes the attributes of its kept counterpart that it
//   does not write, in the kept order (the written values first take the kept ones' places);
// - a kept child that this version does not write (an unknown element, an effect or property
//   it does not have, a source of an unknown type) follows the kept sibling before it; a kept
//   child of a kind this version writes that has no written counterpart was removed and goes,
//   but for a list left out when empty, which keeps what stays of its entries.
// Counterparts are found by name and identity: a scene by its id, a source by its type, id and
// device or file, effects, properties and parameters by name, presets by SID, providers by
// number, strings by text, anything else by its place among the children of its name.
// Names and texts that could not be written again are left out.
XmlElement MergeKept(const XmlElement& kept, const XmlElement& written);

// Gives every "scene" of the document whose id is renamed its new id.
void RenameKeptScenes(XmlElement& document, const std::vector<std::pair<std::string, std::string>>& renames);

}  // namespace kestrava
