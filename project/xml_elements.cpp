/*
 * Writes and reads the small elements other parts of the project file share: number pairs, string
 * lists and named values. Each reader returns the node to go on with, or null for a null node. On
 * a node of another name the pair readers still step to the next sibling, while the list and map
 * readers return the same node, so the caller can try it as something else.
 */
#include "project/xml_elements.h"

#include <string_view>

#include "project/number_text.h"
#include "project/xml_file.h"

namespace kestrava {
namespace {

// Element `name` holding two numbers in children `first` and `second`, in this order.
CXmlFile& WritePair(CXmlFile& file, const char* name, const char* first, int32_t a, const char* second, int32_t b) {
    file.OpenTag(name);
    file.OpenTag(first).WriteString(FormatInt32(a)).CloseTag();
    file.OpenTag(second).WriteString(FormatInt32(b)).CloseTag();
    return file.CloseTag();
}

const CXmlNode* ReadPair(const CXmlNode* node, std::string_view name, std::string_view first, int32_t& a,
                         std::string_view second, int32_t& b) {
    if (!node) return nullptr;
    if (node->Name() == name) {
        const CXmlNode* one = node->FirstChild();
        const CXmlNode* two = one ? one->NextSibling() : nullptr;
        // The two must be the first children and in the written order; a "height" before "width"
        // leaves both numbers as they were.
        if (two && one->Name() == first && two->Name() == second) {
            // Both are parsed before either is assigned, so a bad second number cannot leave half
            // a pair behind.
            const int32_t valueA = ParseInt32(one->Text());
            const int32_t valueB = ParseInt32(two->Text());
            a = valueA;
            b = valueB;
        }
    }
    return node->NextSibling();
}

}  // namespace

CXmlFile& CXmlFile::WriteSize(int32_t width, int32_t height) {
    return WritePair(*this, "size", "width", width, "height", height);
}

CXmlFile& CXmlFile::WritePosition(int32_t x, int32_t y) { return WritePair(*this, "position", "x", x, "y", y); }

CXmlFile& CXmlFile::WriteStrings(const std::vector<std::string>& list) {
    if (list.empty()) return *this;
    OpenTag("strings");
    for (const std::string& entry : list) OpenTag("string").WriteString(entry).CloseTag();
    return CloseTag();
}

CXmlFile& CXmlFile::WriteNamedValues(const NamedValueMap& values) {
    bool any = false;
    for (const auto& [key, value] : values) {
        if (value.empty()) continue;
        // Opened at the first value that is not empty, so a map of empty values writes nothing.
        // Keys become tag names and must be valid as such.
        if (!any) OpenTag("namedValues");
        any = true;
        OpenTag(key).WriteString(value).CloseTag();
    }
    return any ? CloseTag() : *this;
}

const CXmlNode* ReadSizeElement(const CXmlNode* node, int32_t& width, int32_t& height) {
    return ReadPair(node, "size", "width", width, "height", height);
}

const CXmlNode* ReadPositionElement(const CXmlNode* node, int32_t& x, int32_t& y) {
    return ReadPair(node, "position", "x", x, "y", y);
}

const CXmlNode* ReadStringsElement(const CXmlNode* node, std::vector<std::string>& list) {
    // Emptied before the checks, so a missing or different element gives an empty list.
    list.clear();
    if (!node) return nullptr;
    if (node->Name() != "strings") return node;
    for (const CXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() == "string") list.push_back(child->Text());
    }
    return node->NextSibling();
}

const CXmlNode* ReadNamedValuesElement(const CXmlNode* node, NamedValueMap& values) {
    values.clear();
    if (!node) return nullptr;
    if (node->Name() != "namedValues") return node;
    for (const CXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        // A repeated name keeps the last text.
        values[child->Name()] = child->Text();
    }
    return node->NextSibling();
}

}  // namespace kestrava
