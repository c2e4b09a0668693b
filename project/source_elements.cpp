/*
 * Turns video source records into "source" elements, and the "source" elements of video and audio
 * back into SourceDesc records. Writing appends to one CXmlFile and picks the kind's child by the
 * capture type code. Reading goes from ReadSourcesElement through ReadSourceElement to
 * ReadKindChild, which goes by the child's name and not by the source's kind. An attribute or
 * child that is absent leaves its field as it was. A number that does not parse throws through the
 * whole chain, except for the volume.
 */
#include "project/source_elements.h"

#include <algorithm>
#include <stdexcept>

#include "project/effect_elements.h"
#include "project/number_text.h"
#include "project/video_records.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"

namespace kestrava {
namespace {

// Capture type codes of the video sources, as the file holds them.
enum CaptureType : int32_t {
    kTypeWebcam = 1,
    kTypeMediaFile = 2,
    kTypeImages = 3,
    kTypeWindow = 4,
    kTypeScreen = 5,
    kTypeText = 6,
    kTypeIpCamera = 7,
    kTypeWebPage = 8,
};

// Audio type codes carry this bit.
constexpr int32_t kAudioTypeBit = 0x4000;

void WriteTextElement(CXmlFile& file, std::string_view name, std::string_view text) {
    file.OpenTag(name).WriteString(text).CloseTag();
}

// Names that are not known are passed over. Position and size each change only as a pair, because
// ReadPair assigns both numbers or neither.
void ReadLayer(const CXmlNode& node, SourceDesc& source) {
    for (const auto& [name, value] : node.Attributes()) {
        if (name == "zorder") source.zOrder = ParseInt32(value);
        else if (name == "visible") source.visible = value != "0";
        // By name, so the record holds them top-left, top-right, bottom-right, bottom-left.
        else if (name == "rtl") source.corners[0] = ParseUInt32Wrapping(value);
        else if (name == "rtr") source.corners[1] = ParseUInt32Wrapping(value);
        else if (name == "rbr") source.corners[2] = ParseUInt32Wrapping(value);
        else if (name == "rbl") source.corners[3] = ParseUInt32Wrapping(value);
    }
    for (const CXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() == "position") ReadPositionElement(child, source.x, source.y);
        else if (child->Name() == "size") ReadSizeElement(child, source.width, source.height);
    }
}

void ReadTextFormat(const CXmlNode& node, TextFormat& format) {
    for (const auto& [name, value] : node.Attributes()) {
        if (name == "face") format.face = value;
        else if (name == "clr") format.clr = ParseUInt32Wrapping(value);
        else if (name == "size") format.size = ParseInt32(value);
        else if (name == "flags") format.flags = ParseUInt32Wrapping(value);
        else if (name == "align") format.align = ParseInt32(value);
        else if (name == "rotate") format.rotate = ParseInt32(value);
        else if (name == "caps") format.caps = ParseInt32(value);
        else if (name == "opacity") format.opacity = ParseFloat(value);
    }
    for (const CXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        const std::string& element = child->Name();
        const bool line = element == "stroke" || element == "underline";
        const bool range = element == "blink" || element == "scroll";
        if (!line && !range) continue;
        // The references are bound for each child, also to fields the child does not own: for
        // "stroke", low, high and now refer to the scroll fields. The line and range tests in the
        // loop below keep those from being written, so a stray "mn" on a stroke is ignored.
        uint32_t& color = element == "stroke" ? format.strokeColor : format.underlineColor;
        uint32_t& width = element == "stroke" ? format.strokeWidth : format.underlineWidth;
        int32_t& low = element == "blink" ? format.blinkMin : format.scrollMin;
        int32_t& high = element == "blink" ? format.blinkMax : format.scrollMax;
        int32_t& now = element == "blink" ? format.blinkValue : format.scrollValue;
        for (const auto& [name, value] : child->Attributes()) {
            if (line && name == "clr") color = ParseUInt32Wrapping(value);
            else if (line && name == "width") width = ParseUInt32Wrapping(value);
            else if (range && name == "mn") low = ParseInt32(value);
            else if (range && name == "mx") high = ParseInt32(value);
            else if (range && name == "vl") now = ParseInt32(value);
        }
    }
}

void ReadPathAttribute(const CXmlNode& node, SourceDesc& source) {
    if (const std::string* path = node.FindAttribute("path")) source.path = *path;
}

// A marked volume in percent, within the mixer rows' range; a volume that does not read leaves the
// default level.
void ReadVolume(const CXmlNode& node, SourceDesc& source) {
    const std::string* mark = node.FindAttribute(kVolumeSetAttribute);
    const std::string* volume = node.FindAttribute("volume");
    // The mark and the volume are looked up together because neither means anything alone, and
    // their order in the file must not matter.
    if (!mark || *mark != "1" || !volume) return;
    // Caught here so that a bad volume does not end the load. The parse throws before the
    // assignment, so the field keeps its value.
    try {
        // Clamped before the division: "35" gives 0.35, "250" gives 1.0 and "-5" gives 0.0.
        source.volume = static_cast<float>(std::clamp(ParseInt32(*volume), 0, 100) / 100.0);
    } catch (const std::exception&) {
    }
}

// The kind's own child of a "source" (and the audio ones), read whatever the record's kind.
void ReadKindChild(const CXmlNode& node, SourceDesc& source) {
    // A source with several of these children takes them all in document order; where two fill the
    // same field, such as path, the later one wins.
    const std::string& element = node.Name();
    if (element == "layer") {
        ReadLayer(node, source);
    } else if (element == "screen") {
        if (const std::string* monitor = node.FindAttribute("mon")) source.handle = ParseUInt64Wrapping(*monitor);
    } else if (element == "text") {
        for (const CXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
            if (child->Name() == "text") source.text = child->Text();
            else if (child->Name() == "format") ReadTextFormat(*child, source.format);
        }
    } else if (element == "image" || element == "webcam" || element == "video") {
        // The three kinds share this loop, and the tests on element tie a child to its kind. Only
        // the webcam's size and rate are read back; the size of an image and the size, rate and
        // length of a video are written to the file but passed over here.
        for (const CXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
            const std::string& name = child->Name();
            if (name == "path" && element != "webcam") source.path = child->Text();
            else if (name == "fps" && element == "webcam") source.frameRate = ParseFloat(child->Text());
            else if (name == "size" && element == "webcam")
                ReadSizeElement(child, source.captureWidth, source.captureHeight);
            else if (name == "position" && element == "video")
                source.mediaPosition = static_cast<int32_t>(ParseUInt32Wrapping(child->Text()));
        }
    } else if (element == "mike") {
        // Children are read after the attributes of "source", so an "id" given here replaces the
        // one read there.
        for (const auto& [name, value] : node.Attributes()) {
            if (name == "path") source.path = value;
            else if (name == "id") source.id = value;
        }
    } else if (element == "audiofile" || element == "webbrowser" || element == "ipcam") {
        ReadPathAttribute(node, source);
    } else if (element == "params") {
        ReadParamsElement(&node, source.properties);
    } else if (element == "effects") {
        source.effects = ReadEffectsElement(node);
    }
}

}  // namespace

// Attributes have to be written before the first child opens. A type without a case in the switch
// still gets the common parts, but no child of its own kind.
CXmlFile& CXmlFile::WriteVideoSource(const VideoSourceRecord& source) {
    const SourceDesc& desc = source.desc;
    OpenTag("source");
    WriteAttribute("name", desc.name);
    WriteAttribute("id", desc.id);
    WriteAttribute("type", FormatInt32(source.type));
    if (source.hasLayer) WriteLayer(desc);
    // The layer's effects: readers from before pass the element over.
    if (source.hasEffects) WriteEffectsElement(*this, source.effects);
    WriteParams(source.params);
    switch (source.type) {
    case kTypeWebcam: WriteWebcam(source); break;
    case kTypeMediaFile: WriteVideo(source); break;
    case kTypeImages: WriteImage(source); break;
    case kTypeWindow: OpenTag("window").CloseTag(); break;
    case kTypeScreen: WriteScreen(source); break;
    case kTypeText: WriteText(source); break;
    case kTypeIpCamera: OpenTag("ipcam").WriteAttribute("path", desc.path).CloseTag(); break;
    case kTypeWebPage: OpenTag("webbrowser").WriteAttribute("path", desc.path).CloseTag(); break;
    default: break;
    }
    return CloseTag();
}

// The corners go out as signed numbers, so a value above 2147483647 appears negative in the file;
// ReadLayer takes them back through ParseUInt32Wrapping.
CXmlFile& CXmlFile::WriteLayer(const SourceDesc& layer) {
    OpenTag("layer");
    WriteAttribute("zorder", FormatInt32(layer.zOrder));
    WriteAttribute("visible", layer.visible ? "1" : "0");
    // The record holds the corners top-left, top-right, bottom-right, bottom-left.
    WriteAttribute("rtl", FormatInt32(static_cast<int32_t>(layer.corners[0])));
    WriteAttribute("rtr", FormatInt32(static_cast<int32_t>(layer.corners[1])));
    WriteAttribute("rbr", FormatInt32(static_cast<int32_t>(layer.corners[2])));
    WriteAttribute("rbl", FormatInt32(static_cast<int32_t>(layer.corners[3])));
    WritePosition(layer.x, layer.y);
    WriteSize(layer.width, layer.height);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteParams(const capture::IParams& params) {
    const int32_t count = params.size();
    // Without parameters no element is written at all, so the reader never meets an empty "params"
    // from here.
    if (count == 0) return *this;
    OpenTag("params");
    for (int32_t i = 0; i < count; ++i) WriteParam(*params.at(i));
    return CloseTag();
}

// The value's form follows the type. A type outside the four handled here leaves an element with
// just its name and type.
CXmlFile& CXmlFile::WriteParam(const capture::IParam& param) {
    OpenTag("param");
    WriteAttribute("name", param.getName());
    const int32_t type = param.getType();
    WriteAttribute("type", FormatInt32(type));
    if (type == capture::IParam::kInt || type == capture::IParam::kFloat) {
        // Zero is what the file gets for a bound that getRange leaves unset.
        int32_t minimum = 0, maximum = 0, step = 0;
        param.getRange(minimum, maximum, step);
        WriteAttribute("min", FormatInt32(minimum));
        WriteAttribute("max", FormatInt32(maximum));
        WriteAttribute("step", FormatInt32(step));
    }
    if (type == capture::IParam::kInt) {
        int32_t value = 0;
        param.getInt(value);
        WriteString(FormatInt32(value));
    } else if (type == capture::IParam::kFloat) {
        float value = 0;
        param.getFloat(value);
        WriteString(FormatFloat(value));
    } else if (type == capture::IParam::kString) {
        std::string text;
        param.getString(text);
        WriteString(text);
    } else if (type == capture::IParam::kList) {
        capture::StringList list;
        param.getList(list);
        // An empty list writes no "strings" child, so ReadParamsElement falls back to the param's
        // own text and returns one entry, not none.
        WriteStrings(list);
    }
    return CloseTag();
}

CXmlFile& CXmlFile::WriteWebcam(const VideoSourceRecord& webcam) {
    OpenTag("webcam");
    // The rate comes from the record and not from desc, while ReadKindChild stores it in the
    // SourceDesc.
    WriteTextElement(*this, "fps", FormatFloat(webcam.frameRate));
    WriteSize(webcam.desc.captureWidth, webcam.desc.captureHeight);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteVideo(const VideoSourceRecord& record) {
    const SourceDesc& video = record.desc;
    OpenTag("video");
    WriteTextElement(*this, "path", video.path);
    WriteSize(video.captureWidth, video.captureHeight);
    WriteTextElement(*this, "fps", FormatFloat(record.frameRate));
    WriteTextElement(*this, "length", FormatUInt32(static_cast<uint32_t>(video.mediaDuration)));
    // Written as unsigned and cast back by ReadKindChild, so a position of -1 becomes 4294967295
    // in the file and -1 again after the load.
    WriteTextElement(*this, "position", FormatUInt32(static_cast<uint32_t>(video.mediaPosition)));
    return CloseTag();
}

CXmlFile& CXmlFile::WriteImage(const VideoSourceRecord& record) {
    const SourceDesc& image = record.desc;
    OpenTag("image");
    WriteSize(image.nativeWidth, image.nativeHeight);
    WriteTextElement(*this, "path", image.path);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteScreen(const VideoSourceRecord& record) {
    const SourceDesc& screen = record.desc;
    OpenTag("screen");
    // The monitor handle is the one value ReadKindChild takes from this element; the size below it
    // is not read back.
    WriteAttribute("mon", FormatUInt64(screen.handle));
    WriteSize(screen.nativeWidth, screen.nativeHeight);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteText(const VideoSourceRecord& record) {
    const SourceDesc& text = record.desc;
    OpenTag("text");
    // The inner "text" holds the string itself. ReadKindChild looks for it among the children of
    // the outer element of the same name.
    WriteTextElement(*this, "text", text.text);
    WriteTextFormat(text.format);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteTextFormat(const TextFormat& format) {
    OpenTag("format");
    WriteAttribute("face", format.face);
    WriteAttribute("clr", FormatUInt32(format.clr));
    WriteAttribute("size", FormatInt32(format.size));
    WriteAttribute("flags", FormatUInt32(format.flags));
    WriteAttribute("align", FormatInt32(format.align));
    WriteAttribute("rotate", FormatInt32(format.rotate));
    WriteAttribute("caps", FormatInt32(format.caps));
    WriteAttribute("opacity", FormatFloat(format.opacity));
    OpenTag("stroke").WriteAttribute("clr", FormatUInt32(format.strokeColor));
    // The "stroke" opened by the statement before is still the current tag, so the width lands on
    // it and CloseTag ends it, not "format". The three children below are split in the same way.
    WriteAttribute("width", FormatUInt32(format.strokeWidth)).CloseTag();
    OpenTag("underline").WriteAttribute("clr", FormatUInt32(format.underlineColor));
    WriteAttribute("width", FormatUInt32(format.underlineWidth)).CloseTag();
    OpenTag("blink").WriteAttribute("mn", FormatInt32(format.blinkMin)).WriteAttribute("mx", FormatInt32(format.blinkMax));
    WriteAttribute("vl", FormatInt32(format.blinkValue)).CloseTag();
    OpenTag("scroll").WriteAttribute("mn", FormatInt32(format.scrollMin)).WriteAttribute("mx", FormatInt32(format.scrollMax));
    WriteAttribute("vl", FormatInt32(format.scrollValue)).CloseTag();
    return CloseTag();
}

// The node's own name is not checked, so the caller must pass the right element. Records are
// appended as they are read; if a later source throws, the earlier ones stay in the list.
const CXmlNode* ReadSourcesElement(const CXmlNode* node, std::vector<SourceDesc>& sources) {
    if (!node) return nullptr;
    for (const CXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        // A fresh record for each child keeps values of one source from reaching the next, since
        // the readers leave absent fields alone.
        SourceDesc source;
        ReadSourceElement(child, source);
        sources.push_back(std::move(source));
    }
    return node->NextSibling();
}

const CXmlNode* ReadSourceElement(const CXmlNode* node, SourceDesc& source) {
    if (!node) return nullptr;
    if (node->Name() != "source") return node->NextSibling();
    for (const auto& [name, value] : node->Attributes()) {
        if (name == "name") {
            source.name = value;
        } else if (name == "id") {
            source.id = value;
        } else if (name == "type") {
            const int32_t type = ParseInt32(value);
            // The bit chooses the conversion, and the whole code is passed on with the bit still
            // in it: 0x4001 goes to the audio conversion, 3 to the capture one. Without a "type"
            // attribute the kind keeps its default.
            source.kind = (type & kAudioTypeBit) ? AudioTypeToSourceKind(type) : CaptureTypeToSourceKind(type);
        }
    }
    ReadVolume(*node, source);
    for (const CXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) ReadKindChild(*child, source);
    return node->NextSibling();
}

const CXmlNode* ReadParamsElement(const CXmlNode* node, SourceProperties& properties) {
    if (!node) return nullptr;
    if (node->Name() != "params") return node->NextSibling();
    for (const CXmlNode* param = node->FirstChild(); param; param = param->NextSibling()) {
        if (param->Name() != "param") continue;
        const std::string* name = param->FindAttribute("name");
        std::vector<std::string> values;
        const CXmlNode* first = param->FirstChild();
        // Only the first child is looked at, so a "strings" after another element does not count.
        if (first && first->Name() == "strings") {
            for (const CXmlNode* entry = first->FirstChild(); entry; entry = entry->NextSibling())
                if (entry->Name() == "string") values.push_back(entry->Text());
        }
        // Also reached when "strings" has no "string" child, so a parameter always ends up with at
        // least one text, possibly an empty one.
        if (values.empty()) values.push_back(param->Text());
        // A repeated name replaces the earlier values instead of adding to them, and parameters
        // without a name share the empty key.
        properties[name ? *name : std::string()] = std::move(values);
    }
    return node->NextSibling();
}

}  // namespace kestrava
