/*
 * Plays a file into the mixer on a reader thread. Starting copies the path, name and track id into
 * a record shared with that thread, so a path set during playback takes effect at the next start.
 * The record's running flag tells both sides whether playback goes on.
 */
#include "audio/audio_file.h"

#include <filesystem>
#include <system_error>

#include "audio/amixer.h"
#include "base/kv_except.h"
#include "base/stop_thread.h"

namespace acapture {

CAudioFile::CAudioFile(ICaptureContext* context, CAMixer* mixer, platform::sys::IClock& clock)
    : mixer_(mixer) {
    if (!context) throw CKVExcept("Audio File Error: Context pointer cannot be null. FileGrabber is not created.");
    if (!mixer) throw CKVExcept("Audio File Error: Mixer Is Nullptr. FileGrabber is not created.");
    playback_->mixer = mixer;
    playback_->clock = &clock;
}

CAudioFile::~CAudioFile() { stop(); }

IAudioMixer* CAudioFile::trackMixer() const { return mixer_; }

void CAudioFile::start() {
    if (playback_->running) return;
    std::error_code error;
    const std::filesystem::path file(path_);
    // The error_code overloads make a path that cannot be examined count as absent instead of
    // throwing filesystem_error.
    if (path_.empty() || !std::filesystem::exists(file, error) || std::filesystem::is_directory(file, error))
        throw CKVExcept("Can't find audio file: \"%s\"", path_.c_str());
    // A reader that ended on its own is gone; this only lets go of it.
    StopThread(thread_, kStopTimeoutMs);
    playback_->path = path_;
    playback_->name = name_;
    playback_->track = trackId_;
    // Must precede the thread start, since the reader's loop ends once it sees false.
    playback_->running = true;
    // The thread's own reference keeps the record alive if the reader outlasts this object.
    std::shared_ptr<AudioFilePlayback> playback = playback_;
    try {
        thread_.Start("Audio file", [playback](const platform::sys::StopToken& stop) { PlayAudioFile(stop, *playback); });
    } catch (const std::system_error&) {
        // As the system leaves it: no thread, no message, still stopped.
        playback_->running = false;
    }
}

void CAudioFile::stop() {
    playback_->running = false;
    StopThread(thread_, kStopTimeoutMs);
}

}  // namespace acapture
