/*
 * Writes an XML document step by step, or loads a whole file into memory for the tree reader. When
 * writing, OpenTag, WriteAttribute, WriteString and CloseTag append to out_, and the stack in
 * elements_ decides which calls are allowed, the indentation and the end tags. After KeepUnknown
 * the same calls also build a tree in held_, which Close merges with the kept one and sends
 * through the same four steps. Close commits only a document that had a root and no failure, then
 * drops all state so that the object can be opened again.
 */
#include "project/xml_file.h"

#include "base/kv_except.h"
#include "project/file_stream.h"
#include "project/kept_elements.h"
#include "project/xml_text.h"

namespace kestrava {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// Written out whenever this much is held; project files are small, so usually once at Close.
constexpr size_t kFlushSize = 64 * 1024;
// Larger files are no project or options file; refused before they are read into memory.
constexpr uint64_t kMaxReadSize = 64ull * 1024 * 1024;

}  // namespace

CXmlFile::CXmlFile(int32_t mode) : mode_(mode) {}

CXmlFile::~CXmlFile() { Close(); }

bool CXmlFile::Open(const std::filesystem::path& path) {
    // Tested as a bit, so a mode with both bits writes. Failures throw, so a normal return is
    // always true.
    if (mode_ & kWrite) OpenForWriting(path);
    else OpenForReading(path);
    return open_;
}

void CXmlFile::OpenForReading(const std::filesystem::path& path) {
    Close();
    static constexpr const char* kMethod = "kestrava::CXmlFile::OpenForReading";
    uint32_t code = FileStream::OpenFile(path, stream_, false);
    if (code) Fail(kMethod, code);
    uint64_t size = 0;
    if ((code = stream_->Size(size)) != 0) Fail(kMethod, code);
    if (size > kMaxReadSize) Fail(kMethod, kTooLarge);
    content_.resize(static_cast<size_t>(size));
    size_t total = 0;
    for (;;) {
        // Growing the buffer also keeps the Read from being asked for zero bytes, whose result
        // would look like the end. A 100-byte file fills 100, grows to 4196, gets 0 from the next
        // Read and is cut back to 100.
        if (total == content_.size()) content_.resize(total + 4096);  // the file may have grown
        size_t read = 0;
        if ((code = stream_->Read(content_.data() + total, content_.size() - total, read)) != 0) Fail(kMethod, code);
        if (read == 0) break;
        total += read;
        if (total > kMaxReadSize) Fail(kMethod, kTooLarge);
    }
    content_.resize(total);
    failed_ = false;
    open_ = true;
}

void CXmlFile::OpenForWriting(const std::filesystem::path& path) {
    Close();
    uint32_t code = FileStream::OpenFile(path, stream_, true);
    if (code) Fail("kestrava::CXmlFile::OpenForWriting", code);
    out_ = kDeclaration;
    failed_ = false;
    rootWritten_ = false;
    startTagOpen_ = false;
    // Close compares against this count rather than zero, so a file opened while an exception is
    // already unwinding can still be completed; only an exception raised since then blocks it.
    uncaughtAtOpen_ = std::uncaught_exceptions();
    open_ = true;
}

// The pointer is not owned and must stay valid until Close. It is refused once a root exists,
// because held_ would then lack the elements already written.
void CXmlFile::KeepUnknown(XmlElement* kept) {
    if (!open_ || !(mode_ & kWrite) || rootWritten_) Fail("kestrava::CXmlFile::KeepUnknown", kInvalidAction);
    kept_ = kept;
}

bool CXmlFile::Close() {
    if (!open_) return true;
    bool ok = true;
    if (mode_ & kWrite) {
        // A document whose writing failed, or that is left by an exception, never replaces the file.
        ok = !failed_ && rootWritten_ && std::uncaught_exceptions() <= uncaughtAtOpen_;
        if (ok) {
            while (!elements_.empty()) CloseTag();
            if (kept_) ok = WriteMerged();
        }
        if (ok) {
            // The rest is written here and not by Flush, which reports errors by throwing. Commit
            // runs only after a successful Write.
            out_ += '\n';
            ok = stream_->Write(out_.data(), out_.size()) == 0 && stream_->Commit() == 0;
        }
        // The caller's document changes only after the commit, so a failed save leaves it as it
        // was.
        if (ok && kept_ && merged_) *kept_ = std::move(*merged_);
    }
    Release();
    return ok;
}

bool CXmlFile::WriteMerged() {
    // Written through the element writers' own steps, so the form is theirs.
    XmlElement* kept = std::exchange(kept_, nullptr);
    try {
        // A kept document without a name holds nothing to merge, so the new one is taken as it is.
        merged_ = std::make_unique<XmlElement>(kept->name.empty() ? *held_ : MergeKept(*kept, *held_));
        out_ = kDeclaration;
        // OpenTag refuses a second root, so the flag must be reset before the document is emitted
        // again.
        rootWritten_ = false;
        emittingKept_ = true;
        Emit(*merged_);
        emittingKept_ = false;
    } catch (...) {
        return false;
    }
    kept_ = kept;
    return true;
}

// Attributes go first because WriteAttribute needs the start tag still open; text or a child would
// end it.
void CXmlFile::Emit(const XmlElement& element) {
    OpenTag(element.name);
    for (const auto& [name, value] : element.attributes) WriteAttribute(name, value);
    if (!element.text.empty()) WriteString(element.text);
    for (const XmlElement& child : element.children) Emit(child);
    CloseTag();
}

void CXmlFile::Release() {
    stream_.reset();
    kept_ = nullptr;
    held_.reset();
    heldPath_.clear();
    merged_.reset();
    emittingKept_ = false;
    elements_.clear();
    out_.clear();
    out_.shrink_to_fit();
    content_.clear();
    content_.shrink_to_fit();
    startTagOpen_ = false;
    open_ = false;
}

// The failed_ flag makes later write steps fail and Close discard the document. A failure during
// opening must drop the stream here, since Close does nothing while open_ is false.
void CXmlFile::Fail(const char* method, uint32_t code) {
    failed_ = true;
    if (!open_) stream_.reset();
    throw CKVExcept::CKVExceptA("%s: 0x%08X", method, code);
}

void CXmlFile::FinishStartTag() {
    if (!startTagOpen_) return;
    out_ += '>';
    startTagOpen_ = false;
}

void CXmlFile::NewLine(size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

bool CXmlFile::IsWritableName(std::string_view name) const {
    return emittingKept_ ? xml::IsValidQualifiedName(name) : xml::IsValidName(name);
}

void CXmlFile::Flush(const char* method, bool always) {
    // A held document is written as a whole at Close.
    if (kept_) out_.clear();
    if (out_.empty() || (!always && out_.size() < kFlushSize)) return;
    if (uint32_t code = stream_->Write(out_.data(), out_.size())) Fail(method, code);
    out_.clear();
}

// Appending a child may move its earlier siblings in memory, but those are closed and already off
// heldPath_.
void CXmlFile::Hold(std::string_view name) {
    XmlElement* element = nullptr;
    if (heldPath_.empty()) {
        held_ = std::make_unique<XmlElement>();
        element = held_.get();
    } else {
        // The open element's children grow only while it is the innermost one: the path holds.
        element = &heldPath_.back()->children.emplace_back();
    }
    element->name = name;
    heldPath_.push_back(element);
}

CXmlFile& CXmlFile::OpenTag(std::string_view name) {
    static constexpr const char* kMethod = "kestrava::CXmlFile::OpenTag";
    if (!open_ || !(mode_ & kWrite) || failed_ || (elements_.empty() && rootWritten_)) Fail(kMethod, kInvalidAction);
    if (!IsWritableName(name)) Fail(kMethod, kInvalidName);
    if (kept_) Hold(name);
    if (elements_.empty()) {
        NewLine(0);
    } else {
        FinishStartTag();
        OpenElement& parent = elements_.back();
        parent.hasChildren = true;
        // Beside text, added white space would become part of the content, so it is left out. The
        // depth is the number of open elements: a child of the root's child finds two and is
        // indented four blanks.
        if (!parent.hasText) NewLine(elements_.size());
    }
    out_ += '<';
    out_ += name;
    elements_.push_back(OpenElement{std::string(name), {}, false, false});
    startTagOpen_ = true;
    rootWritten_ = true;
    Flush(kMethod, false);
    return *this;
}

CXmlFile& CXmlFile::CloseTag() {
    static constexpr const char* kMethod = "kestrava::CXmlFile::CloseTag";
    if (!open_ || !(mode_ & kWrite) || failed_ || elements_.empty()) Fail(kMethod, kInvalidAction);
    const OpenElement& element = elements_.back();
    // Gives <a></a> for an empty element and <a>t</a> for text alone; only an element with
    // children and no text gets its end tag on a line of its own.
    if (startTagOpen_) {
        FinishStartTag();
    } else if (element.hasChildren && !element.hasText) {
        NewLine(elements_.size() - 1);
    }
    out_ += "</";
    out_ += element.name;
    out_ += '>';
    elements_.pop_back();
    if (kept_) heldPath_.pop_back();
    return *this;
}

CXmlFile& CXmlFile::WriteAttribute(std::string_view name, std::string_view value) {
    static constexpr const char* kMethod = "kestrava::CXmlFile::WriteAttribute";
    if (!open_ || !(mode_ & kWrite) || failed_ || !startTagOpen_) Fail(kMethod, kInvalidAction);
    if (!IsWritableName(name)) Fail(kMethod, kInvalidName);
    std::vector<std::string>& names = elements_.back().attributeNames;
    for (const std::string& existing : names) {
        if (existing == name) Fail(kMethod, kDuplicateAttribute);
    }
    // Composed apart, so out_ and held_ take the attribute only once its value has proved valid.
    std::string text = " ";
    text += name;
    text += "=\"";
    if (!xml::AppendEscaped(text, value, true)) Fail(kMethod, kInvalidCharacter);
    text += '"';
    names.emplace_back(name);
    if (kept_) heldPath_.back()->attributes.emplace_back(name, value);
    out_ += text;
    return *this;
}

CXmlFile& CXmlFile::WriteString(std::string_view text) {
    static constexpr const char* kMethod = "kestrava::CXmlFile::WriteString";
    if (!open_ || !(mode_ & kWrite) || failed_ || elements_.empty()) Fail(kMethod, kInvalidAction);
    std::string escaped;
    if (!xml::AppendEscaped(escaped, text, false)) Fail(kMethod, kInvalidCharacter);
    FinishStartTag();
    // The tree takes the raw text, because Emit passes it through WriteString again and it must be
    // escaped only once.
    if (kept_) heldPath_.back()->text += text;
    // An empty string ends the start tag but does not count as text, so children after it are
    // still indented.
    if (!escaped.empty()) elements_.back().hasText = true;
    out_ += escaped;
    Flush(kMethod, false);
    return *this;
}

}  // namespace kestrava
