#pragma once
// One element of an XML document read into memory. The element readers walk the tree through
// first-child and next-sibling links; the tree's root is a nameless node the caller owns.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrava {

class CXmlFile;
struct XmlElement;

class CXmlNode {
public:
    using Attribute = std::pair<std::string, std::string>;

    CXmlNode() = default;
    CXmlNode(const CXmlNode&) = delete;
    CXmlNode& operator=(const CXmlNode&) = delete;

    const std::string& Name() const { return name_; }
    // The text directly after the start tag; empty when white space, a child or the end tag follows.
    const std::string& Text() const { return text_; }
    // In ascending order of name (UTF-16 code units), one per name.
    const std::vector<Attribute>& Attributes() const { return attributes_; }
    // The value of the attribute of exactly this name, or null.
    const std::string* FindAttribute(std::string_view name) const;

    const CXmlNode* Parent() const { return parent_; }
    const CXmlNode* FirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    const CXmlNode* NextSibling() const;
    const CXmlNode* PreviousSibling() const;
    // The first element of that name below this node in document order (an element before its
    // children, the children before the next sibling), or null.
    const CXmlNode* FindFirst(std::string_view name) const;

    // Reads the whole document of an open read-mode file into the tree below the root; with a
    // document, also the top-level element as the file holds it (kept_elements.h).
    static CXmlFile& ReadTree(CXmlFile& file, CXmlNode& root, XmlElement* document = nullptr);
    // Destroys every node below the root and empties the root's texts.
    static void DestroyTree(CXmlNode& root);

    // Builds the tree (used by the reader).
    CXmlNode& AppendChild(std::string name, std::vector<Attribute> attributes, std::string text);

private:
    CXmlNode* parent_ = nullptr;
    size_t index_ = 0;  // position among the parent's children
    std::vector<std::unique_ptr<CXmlNode>> children_;
    std::vector<Attribute> attributes_;
    std::string text_;
    std::string name_;
};

}  // namespace kestrava
