#pragma once
// One XML file of the program, opened for writing or for reading. Writing streams the document
// element by element: UTF-8, a declaration with version and encoding, two-space indentation and
// a full end tag for every element. The document replaces the file only when it is complete
// (Close, or destruction outside an exception); until then the old file stays as it was.
// Reading loads the file for CXmlNode::ReadTree. Every failure throws CKVExcept
// "<method>: 0x%08X" with the result code.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/notify_provider.h"
#include "base/source_desc.h"
#include "project/utf16_order.h"

class CAppOptions;
struct EncoderOption;
struct StreamChannel;
struct StreamPreset;

namespace acapture {
class CAudioContext;
class ICaptureSource;
class IAudioFile;
class IMicrophone;
}  // namespace acapture

namespace capture {
class IParam;
class IParams;
}  // namespace capture

namespace kestrava {

class CScene;
class FileStream;
struct XmlElement;
class ISceneVideo;
struct CanvasRecord;
struct VideoSourceRecord;

class CXmlFile {
public:
    enum Mode : int32_t { kRead = 1, kWrite = 2 };

    explicit CXmlFile(int32_t mode);
    virtual ~CXmlFile();
    CXmlFile(const CXmlFile&) = delete;
    CXmlFile& operator=(const CXmlFile&) = delete;

    bool Open(const std::filesystem::path& path);
    // Write mode, before the first element: the document is held until Close, merged with the
    // kept one (kept_elements.h) and then written; after a complete write `kept` holds the
    // document as written.
    void KeepUnknown(XmlElement* kept);
    // Write mode: closes every open element, completes the document and puts it in place of the
    // file; false when that failed (the old file then stays). Never throws.
    bool Close();
    bool IsOpen() const { return open_; }

    CXmlFile& OpenTag(std::string_view name);
    CXmlFile& CloseTag();
    CXmlFile& WriteAttribute(std::string_view name, std::string_view value);
    CXmlFile& WriteString(std::string_view text);

    // Shared elements.
    CXmlFile& WriteSize(int32_t width, int32_t height);
    CXmlFile& WritePosition(int32_t x, int32_t y);
    CXmlFile& WriteStrings(const std::vector<std::string>& list);
    CXmlFile& WriteNamedValues(const NamedValueMap& values);
    // Options file.
    CXmlFile& WriteFlags(const CAppOptions& options);
    // Project file: scenes, their video contexts and canvases (scene_elements.h).
    CXmlFile& WriteScenes(const std::vector<std::unique_ptr<CScene>>& scenes);
    CXmlFile& WriteScene(CScene& scene);
    CXmlFile& WriteVideoContext(ISceneVideo& video);
    CXmlFile& WriteCanvas(const CanvasRecord& canvas);
    // Project file: video sources (source_elements.h). The kind writers take the record's
    // fields as VideoSourceRecord describes them.
    CXmlFile& WriteVideoSource(const VideoSourceRecord& source);
    CXmlFile& WriteLayer(const SourceDesc& layer);
    CXmlFile& WriteParams(const capture::IParams& params);
    CXmlFile& WriteParam(const capture::IParam& param);
    CXmlFile& WriteWebcam(const VideoSourceRecord& webcam);
    CXmlFile& WriteVideo(const VideoSourceRecord& video);
    CXmlFile& WriteImage(const VideoSourceRecord& image);
    CXmlFile& WriteScreen(const VideoSourceRecord& screen);
    CXmlFile& WriteText(const VideoSourceRecord& text);
    CXmlFile& WriteTextFormat(const TextFormat& format);
    // Project file: audio contexts (audio_elements.cpp).
    CXmlFile& WriteAudioContext(acapture::CAudioContext& context);
    CXmlFile& WriteAudioSource(acapture::ICaptureSource& source);
    CXmlFile& WriteMike(const acapture::IMicrophone& microphone);
    CXmlFile& WriteAudioFile(const acapture::IAudioFile& file);
    // Project file: broadcast channels.
    CXmlFile& WriteStreams(const std::vector<StreamChannel>& channels);
    CXmlFile& WriteStream(const StreamChannel& channel);
    // Project file: tip-notification providers and the notifier's area (notify_elements.h).
    CXmlFile& WriteNotifyProviders(const NotifyProviderMap& providers);
    // Project file: stream presets (preset_elements.h).
    CXmlFile& WritePresets(const std::vector<StreamPreset>& presets);
    CXmlFile& WritePreset(const StreamPreset& preset);
    CXmlFile& WriteRateControl(const std::string& mode, const std::vector<EncoderOption>& modeOptions);
    CXmlFile& WriteProps(const std::vector<EncoderOption>& options);
    CXmlFile& WriteProp(const EncoderOption& option);

    // Read mode: the whole file as read by Open.
    const std::string& Content() const { return content_; }

    // Result codes of the writer's and reader's own failures.
    static constexpr uint32_t kInvalidCharacter = 0xC00CEE2B;
    static constexpr uint32_t kInvalidName = 0xC00CEE2C;
    static constexpr uint32_t kInvalidAction = 0xC00CEF0B;
    static constexpr uint32_t kDuplicateAttribute = 0xC00CEF04;
    static constexpr uint32_t kMalformed = 0xC00CEE20;
    static constexpr uint32_t kUnexpectedEnd = 0xC00CEE01;
    static constexpr uint32_t kBadEncoding = 0xC00CEE02;
    static constexpr uint32_t kTooDeep = 0xC00CEE80;
    static constexpr uint32_t kTooLarge = 0x8007000E;

private:
    friend class CXmlNode;

    struct OpenElement {
        std::string name;
        std::vector<std::string> attributeNames;
        bool hasChildren = false;
        bool hasText = false;
    };

    void OpenForReading(const std::filesystem::path& path);
    void OpenForWriting(const std::filesystem::path& path);
    void Release();
    [[noreturn]] void Fail(const char* method, uint32_t code);
    // Ends a start tag still open for attributes.
    void FinishStartTag();
    void NewLine(size_t depth);
    void Flush(const char* method, bool always);
    bool IsWritableName(std::string_view name) const;
    // Adds the element to the held document.
    void Hold(std::string_view name);
    // The held document merged with the kept one, written as one; false when that failed.
    bool WriteMerged();
    void Emit(const XmlElement& element);

    int32_t mode_;
    bool open_ = false;
    bool failed_ = false;
    bool rootWritten_ = false;
    bool startTagOpen_ = false;
    int uncaughtAtOpen_ = 0;
    std::unique_ptr<FileStream> stream_;
    std::vector<OpenElement> elements_;
    std::string out_;
    std::string content_;
    // The merge of KeepUnknown: the kept document, the one being written, the path to its open
    // element, and the merged one until the file is in place.
    XmlElement* kept_ = nullptr;
    std::unique_ptr<XmlElement> held_;
    std::vector<XmlElement*> heldPath_;
    std::unique_ptr<XmlElement> merged_;
    bool emittingKept_ = false;  // kept names may carry a prefix
};

}  // namespace kestrava
