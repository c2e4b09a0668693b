#pragma once
// Readers of the elements that several parts of the files share. A reader takes a node (null
// allowed) and returns the node its caller goes on with, so readers chain over siblings: null
// for null, the node itself when it is not the reader's element, else its next sibling.
// Numbers that do not parse throw std::invalid_argument / std::out_of_range and end the load.
#include <cstdint>
#include <string>
#include <vector>

#include "project/utf16_order.h"
#include "project/xml_node.h"

namespace kestrava {

// "size" with "width" then "height" as its first two children. Returns the next sibling
// whatever the node's name; the outputs keep their values when the form does not match.
const CXmlNode* ReadSizeElement(const CXmlNode* node, int32_t& width, int32_t& height);
// "position" with "x" then "y"; as ReadSizeElement.
const CXmlNode* ReadPositionElement(const CXmlNode* node, int32_t& x, int32_t& y);
// Empties the list; "strings": the text of every child named "string", in order.
const CXmlNode* ReadStringsElement(const CXmlNode* node, std::vector<std::string>& list);
// Empties the map; "namedValues": child name to child text, a later child replacing an earlier one.
const CXmlNode* ReadNamedValuesElement(const CXmlNode* node, NamedValueMap& values);

}  // namespace kestrava
