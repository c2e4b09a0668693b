#pragma once
// Whether a saved project file kept what an earlier one held, element by element.
#include <algorithm>
#include <string>
#include <vector>

#include "project/xml_node.h"

namespace kvtest {

// What the file holds but no load reads back, left out of ElementsKept's comparison: "parent>child"
// matches such an element by name only, "element@attribute" leaves that attribute out.
using NotReadBack = std::vector<std::string>;

inline std::vector<kestrava::CXmlNode::Attribute> ComparedAttributes(const kestrava::CXmlNode& node,
                                                                      const NotReadBack& notRead) {
    std::vector<kestrava::CXmlNode::Attribute> kept;
    for (const auto& attribute : node.Attributes())
        if (std::find(notRead.begin(), notRead.end(), node.Name() + "@" + attribute.first) == notRead.end())
            kept.push_back(attribute);
    return kept;
}

// Fails unless every element of `want` is found, in order, among the children of the element it
// is matched to in `got`, with the same attributes and text. `got` may hold more elements (what a
// save adds to a file made elsewhere). `where` names the first element not found.
inline bool ElementsKept(const kestrava::CXmlNode& want, const kestrava::CXmlNode& got, const NotReadBack& notRead,
                         std::string& where) {
    const kestrava::CXmlNode* candidate = got.FirstChild();
    for (const kestrava::CXmlNode* child = want.FirstChild(); child; child = child->NextSibling()) {
        const std::string key = want.Name() + ">" + child->Name();
        const bool byName = std::find(notRead.begin(), notRead.end(), key) != notRead.end();
        bool found = false;
        std::string inner;
        for (; candidate && !found; candidate = candidate->NextSibling()) {
            if (candidate->Name() != child->Name()) continue;
            found = byName || (ComparedAttributes(*candidate, notRead) == ComparedAttributes(*child, notRead) &&
                               candidate->Text() == child->Text() && ElementsKept(*child, *candidate, notRead, inner));
        }
        if (!found) {
            where = want.Name() + " > " + child->Name();
            for (const auto& [name, value] : child->Attributes()) where += " " + name + "=\"" + value + "\"";
            if (!inner.empty()) where += " (" + inner + ")";
            return false;
        }
    }
    return true;
}

}  // namespace kvtest
