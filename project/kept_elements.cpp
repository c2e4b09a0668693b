#include "project/kept_elements.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "base/source_desc.h"
#include "project/number_text.h"
#include "project/xml_text.h"

namespace kestrava {
namespace {

// The children this version writes below each element, by the element's name wherever it
// stands. A kept child of such a name without a written counterpart was removed by the user.
const std::map<std::string_view, std::vector<std::string_view>> kWrittenChildren = {
    {"project", {"scenes", "nproviders", "streams", "presets", "preset", "recents"}},
    {"scenes", {"scene"}},
    {"scene", {"vcontext", "acontext"}},
    {"vcontext", {"canvas", "sources"}},
    {"acontext", {"sources"}},
    {"canvas", {"size", "effects"}},
    {"effects", {"effect"}},
    {"effect", {"prop"}},
    {"sources", {"source"}},
    {"source",
     {"layer", "effects", "params", "webcam", "video", "image", "window", "screen", "text", "ipcam", "webbrowser",
      "mike", "audiofile"}},
    {"layer", {"position", "size"}},
    {"position", {"x", "y"}},
    {"size", {"width", "height"}},
    {"params", {"param"}},
    {"param", {"strings"}},
    {"strings", {"string"}},
    {"webcam", {"fps", "size"}},
    {"video", {"path", "size", "fps", "length", "position", "props", "rc"}},
    {"image", {"size", "path"}},
    {"screen", {"size"}},
    {"text", {"text", "format"}},
    {"format", {"stroke", "underline", "blink", "scroll"}},
    {"nproviders", {"position", "size", "nprovider"}},
    {"nprovider", {"notify"}},
    {"notify", {"image", "text"}},
    {"streams", {"stream"}},
    {"presets", {"preset"}},
    {"preset", {"audio", "video"}},
    {"audio", {"props", "rc"}},
    {"rc", {"props"}},
    {"props", {"prop"}},
    {"recents", {"browsers", "ipcams"}},
    {"browsers", {"strings"}},
    {"ipcams", {"strings"}},
};

// Lists this version leaves out when they are empty: one without a written counterpart was
// emptied, and keeps only what stays of its children.
bool IsList(std::string_view element) {
    static constexpr std::string_view kLists[] = {"scenes",  "sources", "effects", "params",   "strings", "presets",
                                                  "streams", "recents", "browsers", "ipcams", "props"};
    for (std::string_view list : kLists)
        if (list == element) return true;
    return false;
}

const std::string* FindAttribute(const XmlElement& element, std::string_view name) {
    for (const auto& [attribute, value] : element.attributes)
        if (attribute == name) return &value;
    return nullptr;
}

std::string AttributeText(const XmlElement& element, std::string_view name) {
    const std::string* value = FindAttribute(element, name);
    return value ? *value : std::string();
}

// Written only at times: missing from a written element, it was dropped, not unknown.
bool IsOptionalAttribute(std::string_view element, std::string_view attribute) {
    return element == "prop" && attribute == "pos";
}

bool WritesChild(std::string_view parent, std::string_view child) {
    const auto rule = kWrittenChildren.find(parent);
    if (rule == kWrittenChildren.end()) return false;
    for (std::string_view name : rule->second)
        if (name == child) return true;
    return false;
}

// A source whose type this version makes nothing of.
bool IsUnknownSource(const XmlElement& source) {
    int32_t type = 0;
    try {
        type = ParseInt32(AttributeText(source, "type"));
    } catch (const std::exception&) {
        return true;
    }
    const int32_t kind = (type & 0x4000) ? AudioTypeToSourceKind(type) : CaptureTypeToSourceKind(type);
    return kind == kSourceNone;
}

// A kept child without a written counterpart stays when this version does not write its kind:
// an unknown element, an effect or effect property this version does not have, a source of an
// unknown type.
bool StaysUnmatched(const XmlElement& parent, const XmlElement& child) {
    if (!WritesChild(parent.name, child.name)) return true;
    if (child.name == "effect" || (child.name == "prop" && parent.name == "effect")) return true;
    if (child.name == "source") return IsUnknownSource(child);
    return false;
}

// What tells apart elements of one name below one parent; empty for those told apart by place.
std::string Identity(const XmlElement& element) {
    const std::string& name = element.name;
    if (name == "scene") return AttributeText(element, "id");
    if (name == "source") {
        std::string identity = AttributeText(element, "type") + '\n' + AttributeText(element, "id");
        for (const XmlElement& child : element.children)
            if (child.name == "mike" || child.name == "audiofile") identity += '\n' + AttributeText(child, "path");
        return identity;
    }
    if (name == "effect" || name == "param") return AttributeText(element, "name");
    if (name == "prop") return AttributeText(element, "name") + '\n' + AttributeText(element, "par");
    if (name == "preset") return AttributeText(element, "sid");
    if (name == "nprovider") return AttributeText(element, "prov");
    if (name == "string") return element.text;
    return {};
}

std::vector<std::string> Keys(const std::vector<XmlElement>& children) {
    std::vector<std::string> keys;
    std::map<std::string, size_t> places;
    for (const XmlElement& child : children) {
        std::string identity = Identity(child);
        std::string key = child.name + '\0';
        key += identity.empty() ? "#" + std::to_string(places[child.name]++) : "=" + identity;
        keys.push_back(std::move(key));
    }
    return keys;
}

bool WritableName(std::string_view name) { return xml::IsValidQualifiedName(name); }

bool WritableText(std::string_view text, bool attribute) {
    std::string escaped;
    return xml::AppendEscaped(escaped, text, attribute);
}

std::optional<XmlElement> WritableCopy(const XmlElement& kept);

// What stays of a kept child that has no written counterpart; none when nothing does.
std::optional<XmlElement> Remains(const XmlElement& parent, const XmlElement& child) {
    if (StaysUnmatched(parent, child)) return WritableCopy(child);
    if (!IsList(child.name)) return std::nullopt;
    XmlElement list = child;
    list.children.clear();
    for (const XmlElement& entry : child.children)
        if (std::optional<XmlElement> remains = Remains(child, entry)) list.children.push_back(std::move(*remains));
    if (list.children.empty()) return std::nullopt;
    return WritableCopy(list);
}

// The kept element with what could not be written again left out; none for a bad name.
std::optional<XmlElement> WritableCopy(const XmlElement& kept) {
    if (!WritableName(kept.name)) return std::nullopt;
    XmlElement copy;
    copy.name = kept.name;
    for (const auto& attribute : kept.attributes)
        if (WritableName(attribute.first) && WritableText(attribute.second, true)) copy.attributes.push_back(attribute);
    if (WritableText(kept.text, false)) copy.text = kept.text;
    for (const XmlElement& child : kept.children)
        if (std::optional<XmlElement> written = WritableCopy(child)) copy.children.push_back(std::move(*written));
    return copy;
}

XmlElement Merge(const XmlElement& kept, const XmlElement& written);

std::vector<XmlElement> MergeChildren(const XmlElement& kept, const XmlElement& written) {
    const std::vector<std::string> keptKeys = Keys(kept.children);
    const std::vector<std::string> writtenKeys = Keys(written.children);
    std::vector<int> counterpart(written.children.size(), -1);  // kept index of each written child
    std::vector<bool> matched(kept.children.size(), false);
    for (size_t w = 0; w < written.children.size(); ++w) {
        for (size_t k = 0; k < kept.children.size(); ++k) {
            if (matched[k] || keptKeys[k] != writtenKeys[w]) continue;
            matched[k] = true;
            counterpart[w] = static_cast<int>(k);
            break;
        }
    }
    std::vector<XmlElement> children;
    std::vector<int> origin;  // kept index of each result child, -1 for one only written
    for (size_t w = 0; w < written.children.size(); ++w) {
        const int k = counterpart[w];
        children.push_back(k < 0 ? written.children[w] : Merge(kept.children[static_cast<size_t>(k)], written.children[w]));
        origin.push_back(k);
    }
    int previous = -1;  // the last kept child that is in the result
    for (size_t k = 0; k < kept.children.size(); ++k) {
        if (matched[k]) {
            previous = static_cast<int>(k);
            continue;
        }
        std::optional<XmlElement> copy = Remains(kept, kept.children[k]);
        if (!copy) continue;
        size_t at = 0;
        for (size_t i = 0; i < origin.size(); ++i)
            if (origin[i] == previous && previous >= 0) at = i + 1;
        children.insert(children.begin() + static_cast<ptrdiff_t>(at), std::move(*copy));
        origin.insert(origin.begin() + static_cast<ptrdiff_t>(at), static_cast<int>(k));
        previous = static_cast<int>(k);
    }
    return children;
}

XmlElement Merge(const XmlElement& kept, const XmlElement& written) {
    XmlElement merged;
    merged.name = written.name;
    merged.text = written.text;
    std::vector<bool> placed(written.attributes.size(), false);
    for (const auto& [name, value] : kept.attributes) {
        bool found = false;
        for (size_t i = 0; i < written.attributes.size() && !found; ++i) {
            if (written.attributes[i].first != name) continue;
            merged.attributes.push_back(written.attributes[i]);
            placed[i] = found = true;
        }
        if (!found && !IsOptionalAttribute(kept.name, name) && WritableName(name) && WritableText(value, true))
            merged.attributes.emplace_back(name, value);
    }
    for (size_t i = 0; i < written.attributes.size(); ++i)
        if (!placed[i]) merged.attributes.push_back(written.attributes[i]);
    merged.children = MergeChildren(kept, written);
    return merged;
}

}  // namespace

XmlElement MergeKept(const XmlElement& kept, const XmlElement& written) {
    return kept.name == written.name ? Merge(kept, written) : written;
}

void RenameKeptScenes(XmlElement& document, const std::vector<std::pair<std::string, std::string>>& renames) {
    if (document.name == "scene") {
        for (auto& [name, value] : document.attributes) {
            if (name != "id") continue;
            for (const auto& [from, to] : renames) {
                if (value != from) continue;
                value = to;
                break;
            }
        }
    }
    for (XmlElement& child : document.children) RenameKeptScenes(child, renames);
}

}  // namespace kestrava
