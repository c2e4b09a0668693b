#include "project/xml_node.h"

#include <pugixml.hpp>

#include <algorithm>

#include "base/text.h"
#include "project/kept_elements.h"
#include "project/utf16_order.h"
#include "project/xml_file.h"

namespace kestrava {
namespace {

// Deeper documents are no file of ours; the limit also bounds the recursion of the tree.
constexpr int kMaxDepth = 256;

bool IsWhiteSpace(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Names are read without their prefix.
std::string LocalName(const char* name) {
    std::string_view n(name);
    const size_t colon = n.rfind(':');
    return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

// The text directly after the start tag: comments, processing instructions and CDATA sections
// are passed over; text made only of white space, a child element or the end tag give none.
std::string LeadingText(const pugi::xml_node& element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_pcdata: {
            std::string_view value = child.value();
            return IsWhiteSpace(value) ? std::string() : std::string(value);
        }
        case pugi::node_element: return {};
        default: break;
        }
    }
    return {};
}

std::vector<CXmlNode::Attribute> SortedAttributes(const pugi::xml_node& element) {
    std::vector<CXmlNode::Attribute> attributes;
    for (const pugi::xml_attribute& a : element.attributes()) attributes.emplace_back(LocalName(a.name()), a.value());
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& x, const auto& y) { return Utf16Less(x.first, y.first); });
    // One pair per name: the first in the file counts.
    attributes.erase(std::unique(attributes.begin(), attributes.end(),
                                 [](const auto& x, const auto& y) { return x.first == y.first; }),
                     attributes.end());
    return attributes;
}

// The element as the file holds it: prefixed names, attributes in file order.
void KeepElement(const pugi::xml_node& from, XmlElement& to) {
    to.name = from.name();
    for (const pugi::xml_attribute& a : from.attributes()) to.attributes.emplace_back(a.name(), a.value());
    to.text = LeadingText(from);
    for (pugi::xml_node child = from.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) KeepElement(child, to.children.emplace_back());
}

bool AddChildren(const pugi::xml_node& from, CXmlNode& to, int depth) {
    if (depth > kMaxDepth) return false;
    for (pugi::xml_node child = from.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        CXmlNode& node = to.AppendChild(LocalName(child.name()), SortedAttributes(child), LeadingText(child));
        if (!AddChildren(child, node, depth + 1)) return false;
    }
    return true;
}

uint32_t ParseErrorCode(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_out_of_memory: return CXmlFile::kTooLarge;
    case pugi::status_end_element_mismatch:
    case pugi::status_unrecognized_tag:
    case pugi::status_bad_start_element:
    case pugi::status_bad_end_element:
    case pugi::status_bad_attribute:
    case pugi::status_bad_pcdata:
    case pugi::status_bad_cdata:
    case pugi::status_bad_comment:
    case pugi::status_bad_pi:
    case pugi::status_bad_doctype: return CXmlFile::kMalformed;
    default: return CXmlFile::kUnexpectedEnd;
    }
}

}  // namespace

const std::string* CXmlNode::FindAttribute(std::string_view name) const {
    for (const Attribute& a : attributes_) {
        if (a.first == name) return &a.second;
    }
    return nullptr;
}

const CXmlNode* CXmlNode::NextSibling() const {
    if (!parent_ || index_ + 1 >= parent_->children_.size()) return nullptr;
    return parent_->children_[index_ + 1].get();
}

const CXmlNode* CXmlNode::PreviousSibling() const {
    if (!parent_ || index_ == 0) return nullptr;
    return parent_->children_[index_ - 1].get();
}

const CXmlNode* CXmlNode::FindFirst(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) return child.get();
        if (const CXmlNode* found = child->FindFirst(name)) return found;
    }
    return nullptr;
}

CXmlNode& CXmlNode::AppendChild(std::string name, std::vector<Attribute> attributes, std::string text) {
    auto node = std::make_unique<CXmlNode>();
    node->parent_ = this;
    node->index_ = children_.size();
    node->name_ = std::move(name);
    node->attributes_ = std::move(attributes);
    node->text_ = std::move(text);
    children_.push_back(std::move(node));
    return *children_.back();
}

CXmlFile& CXmlNode::ReadTree(CXmlFile& file, CXmlNode& root, XmlElement* document) {
    static constexpr const char* kMethod = "kestrava::CXmlFile::Read";
    if (!file.IsOpen() || (file.mode_ & CXmlFile::kWrite)) file.Fail(kMethod, CXmlFile::kInvalidAction);
    std::string_view content = file.Content();
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    // Always UTF-8, whatever the declaration says; the texts must be valid UTF-8 downstream.
    if (!text::IsValidUtf8(content)) file.Fail(kMethod, CXmlFile::kBadEncoding);
    pugi::xml_document pugiDocument;
    // White-space text is kept so that it is told from the text after it; no DTD is processed.
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute |
                             pugi::parse_ws_pcdata;
    pugi::xml_parse_result result = pugiDocument.load_buffer(content.data(), content.size(), options, pugi::encoding_utf8);
    if (!result) {
        // A document cut short fails at its very end.
        const bool atEnd = result.offset + 1 >= static_cast<ptrdiff_t>(content.size());
        file.Fail(kMethod, atEnd ? CXmlFile::kUnexpectedEnd : ParseErrorCode(result.status));
    }
    if (!pugiDocument.document_element()) file.Fail(kMethod, CXmlFile::kUnexpectedEnd);
    if (!AddChildren(pugiDocument, root, 0)) {
        DestroyTree(root);
        file.Fail(kMethod, CXmlFile::kTooDeep);
    }
    // Within the depth the tree was built to, so the recursion is bounded too.
    if (document) {
        *document = XmlElement();
        KeepElement(pugiDocument.document_element(), *document);
    }
    return file;
}

void CXmlNode::DestroyTree(CXmlNode& root) {
    root.children_.clear();
    root.attributes_.clear();
    root.text_.clear();
    root.name_.clear();
}

}  // namespace kestrava
