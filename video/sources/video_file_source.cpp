/*
 * Plays a media file on a layer by running RunMediaPlayback on a reader thread that shares a
 * PlaybackControl with this object. Seek target, loop and state flags go to the playback through
 * that control, and size, frame rate, length and position are read back from it. start swaps in a
 * new control carrying the earlier settings, then launches the thread. stop signals the control,
 * waits a bounded time for the thread and takes the layer away from the control.
 */
#include "video/sources/video_file_source.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/kv_except.h"
#include "base/stop_thread.h"
#include "video/compositor/layer.h"
#include "video/compositor/video_context.h"
#include "video/sources/media_playback.h"

namespace vcapture {

namespace {

constexpr uint32_t kReaderStopMs = 3000;

// The error_code overload makes a path that cannot be examined count as absent instead of throwing
// a filesystem error, so start answers with its own CKVExcept.
bool IsFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), error);
}

}  // namespace

CVideoFileSource::CVideoFileSource(CMMFLayer& layer) : layer_(&layer), control_(std::make_shared<PlaybackControl>()) {
    size_ = {1280, 720};
    control_->setLayer(layer_);
    mirrorState();
}

CVideoFileSource::~CVideoFileSource() {
    stop();
    layer_->removeFromCanvas();
}

void CVideoFileSource::setPath(const char* path) {
    ICaptureSource::setPath(path);
    control_->path = getPath();
}

// With size 5 and the path "/home/a.mp4", length is min(11, 4) = 4, so the buffer gets "/hom" and
// the zero.
void CVideoFileSource::getUrl(char* buffer, size_t size) const {
    if (!buffer || size == 0) return;
    const size_t length = std::min(std::strlen(getPath()), size - 1);
    std::memcpy(buffer, getPath(), length);
    buffer[length] = '\0';
}

// The pointer leads to a member that the next call overwrites, so copy the size to keep it.
const ICaptureSource::Size* CVideoFileSource::getSize() const {
    shownSize_ = {control_->width.load(), control_->height.load()};
    return &shownSize_;
}

double CVideoFileSource::getFrameRate() const { return control_->frameRate.load(); }
int32_t CVideoFileSource::getLength() const { return control_->lengthMs.load(); }
int32_t CVideoFileSource::getPosition() const { return control_->positionMs.load(); }
// Only leaves a target in the current control. start does not carry it over to the new one, so a
// seek has to follow start to reach that playback.
void CVideoFileSource::seek(int32_t ms) { control_->seekTargetMs.store(ms); }
bool CVideoFileSource::getLoop() const { return control_->loop.load(); }
void CVideoFileSource::setLoop(bool loop) { control_->loop.store(loop); }

void CVideoFileSource::setDecoderFlushObserver(std::function<void(int)> observer) {
    flushObserver_ = std::move(observer);
}

void CVideoFileSource::start() {
    if (CVideoContext* context = layer_->getContext(); context && !context->isActive()) return;
    if (isRunning()) return;
    // Thrown before anything is changed, so the previous control and its values stay in place.
    if (!IsFile(getPath())) throw CKVExcept("File not found \"%s\"", getPath());
    // A playback that ended by itself has left its thread to be joined; one that outlived its
    // bound keeps its own control, and this playback gets a fresh one.
    StopThread(reader_, kReaderStopMs);
    auto control = std::make_shared<PlaybackControl>();
    control->path = getPath();
    control->loop.store(control_->loop.load());
    control->width.store(control_->width.load());
    control->height.store(control_->height.load());
    control->frameRate.store(control_->frameRate.load());
    control->lengthMs.store(control_->lengthMs.load());
    control->sink = getSinkCallback();
    control->sinkUser = getSinkUser();
    control->sinkFormat = getSinkFormat();
    control->sinkTrack = getSinkTrack();
    control->onDecoderFlush = flushObserver_;
    // The old control loses the layer before the new one gets it, so a reader left behind never
    // shares the layer with the new playback.
    control_->setLayer(nullptr);
    control->setLayer(layer_);
    control_ = control;
    mirrorState();

    control->stop.Reset();
    // Set and mirrored before the thread exists, so the reader finds the running bit from its
    // first look.
    setBit(kStateRunning, true);
    mirrorState();
    bool started = false;
    try {
        // The lambda holds its own reference to the control, which therefore outlives this object
        // if the reader does. The thread's stop token is ignored: the playback is told to end
        // through control->stop.
        started = reader_.Start("MediaReader", [control](const platform::sys::StopToken&) { RunMediaPlayback(control); });
    } catch (const std::system_error&) {
    }
    if (!started) {
        control->stop.Set();
        setBit(kStateRunning, false);
        mirrorState();
        throw CKVExcept("Coudn't create source video reader thread.");
    }
}

void CVideoFileSource::stop() {
    // Must come before StopThread, since the reader does not look at the thread's own stop
    // request.
    control_->stop.Set();
    StopThread(reader_, kReaderStopMs);
    // A reader that outlived its bound no longer reaches the layer; the next start hands the
    // layer to a fresh control.
    control_->setLayer(nullptr);
    setBit(kStateRunning, false);
    mirrorState();
}

// Asks the thread, not kStateRunning: a playback that ended by itself is still joinable, and only
// Finished tells it apart.
bool CVideoFileSource::isRunning() const {
    return reader_.Joinable() && !reader_.Finished() && !control_->stopped();
}

void CVideoFileSource::setPaused(bool paused) {
    ICaptureSource::setPaused(paused);
    mirrorState();
}

void CVideoFileSource::setActive(bool active) {
    ICaptureSource::setActive(active);
    mirrorState();
}

void CVideoFileSource::setVisible(bool visible) {
    ICaptureSource::setVisible(visible);
    mirrorState();
}

void CVideoFileSource::setFlags(uint32_t flags) {
    ICaptureSource::setFlags(flags);
    mirrorState();
}

// The playback is given the control and not this object, so every change of the flags has to be
// followed by this call.
void CVideoFileSource::mirrorState() { control_->state.store(getFlags()); }

ICaptureSource* CreateVideoFileSource(CVideoContext&, CMMFLayer& layer) { return new CVideoFileSource(layer); }

}  // namespace vcapture
