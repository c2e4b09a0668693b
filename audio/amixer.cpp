/*
 * Mixes the 16-bit samples of several tracks into blocks of N samples. pushSamples appends to a
 * track's buffer; a step, run by the mixer thread or by mixStep, sums the unmuted tracks and hands
 * blocks to the callback, or one block of silence when they can't fill one. Both sides meet in the
 * shared Core, whose tracks and volumes are guarded by its lock. The callback fields are not, so
 * set them before mixing or pushing starts.
 */
#include "audio/amixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/stop_thread.h"

namespace acapture {

namespace {

constexpr uint64_t N = CAMixer::kBlockSamples;

// float to int32 toward zero; what does not fit (or is not a number) is INT32_MIN, as the
// hardware conversion would give, but without undefined behaviour.
inline int32_t TruncToInt32(float value) {
    // The upper bound is exclusive because 2147483648.0f is exactly 2^31, one more than int32
    // holds. NaN fails both comparisons.
    if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

}  // namespace

CAMixer::StepState::StepState() : work(N, 0), sums(N, 0) {}

CAMixer::CAMixer(platform::sys::IClock& clock) : core_(std::make_shared<Core>()) { core_->clock = &clock; }

CAMixer::~CAMixer() { stopMixing(); }

void CAMixer::setBlockCallback(BlockCallback callback, void* context) {
    core_->blockCallback = callback;
    core_->blockContext = context;
}

void CAMixer::setLevelCallback(LevelCallback callback, void* context) {
    core_->levelCallback = callback;
    core_->levelContext = context;
}

void CAMixer::startMixing() {
    if (core_->running.load()) return;
    // Set before the thread starts so that samples pushed meanwhile are accepted; taken back if
    // the start fails.
    core_->running = true;
    // The thread holds its own reference, so the Core lives as long as the thread's function, even
    // past the mixer object. The clock is a plain pointer and must outlive both.
    std::shared_ptr<Core> core = core_;
    if (!thread_.Start("Audio mixer", [core](const platform::sys::StopToken& stop) { core->run(stop); }))
        core_->running = false;
}

void CAMixer::stopMixing() {
    StopThread(thread_, kStopTimeoutMs);
    core_->running = false;
}

bool CAMixer::isMixing() const { return core_->running.load(); }

// Lets pushSamples accept data without a thread; the caller then drives mixStep. startMixing does
// nothing while this flag is set.
void CAMixer::startManual() { core_->running = true; }

int CAMixer::mixStep(StepState& state) { return core_->step(state, nullptr); }

void CAMixer::setUserValue(int32_t value) { userValue_ = value; }

void CAMixer::setMuteAll(bool muted) { core_->muteAll = muted; }

bool CAMixer::isMuteAll() { return core_->muteAll.load(); }

// Kept apart from the tracks, so a volume can be set before the track's first samples; the next
// step that mixes copies it over.
bool CAMixer::setVolume(int32_t track, float volume) {
    CAutoLock lock(core_->lock);
    core_->volumes[track] = volume;
    return false;
}

float CAMixer::getVolume(int32_t track) {
    CAutoLock lock(core_->lock);
    auto it = core_->volumes.find(track);
    return it == core_->volumes.end() ? 1.0f : it->second;
}

// An unknown track is ignored: a track exists only from its first push while the mixer runs
// unmuted.
void CAMixer::setMuted(int32_t track, bool muted) {
    CAutoLock lock(core_->lock);
    auto it = core_->tracks.find(track);
    if (it != core_->tracks.end()) it->second.muted = muted;
}

void CAMixer::removeTrack(int32_t track) {
    CAutoLock lock(core_->lock);
    // The volume entry stays, so a track that returns under this number gets its old volume.
    core_->tracks.erase(track);
}

bool CAMixer::pushSamples(int32_t track, const void* data, size_t bytes, const AudioLevelInfo* info, bool invert) {
    bool result = false;
    if (core_->running.load() && !core_->muteAll.load()) {
        CAutoLock lock(core_->lock);
        CMixerTrack& t = core_->tracks[track];
        // A chunk that would exceed the limit is dropped whole. The result can still be true,
        // since it tells whether the track holds samples, not whether this chunk was taken.
        if (data && bytes > 0 && t.size() + bytes <= kMaxTrackBytes) {
            t.append(data, bytes);
            if (invert) t.negateTail(bytes);
        }
        result = t.size() > 0;
    }
    // Levels are reported even when the mixer is not running, and outside the lock.
    if (info && core_->levelCallback && !core_->muteAll.load()) {
        AudioLevelInfo copy = *info;
        copy.level = levelOf(data, bytes);
        core_->levelCallback(&copy, core_->levelContext);
    }
    return result;
}

float CAMixer::levelOf(const void* data, size_t bytes) {
    size_t n = bytes / 2;
    if (!data || n == 0) return 0.0f;
    const auto* p = static_cast<const uint8_t*>(data);
    double magnitude = 0;
    for (size_t i = 0; i < n; ++i) {
        int16_t s;
        std::memcpy(&s, p + 2 * i, 2);
        magnitude += std::abs(static_cast<int32_t>(s));
    }
    // The mean magnitude relative to full scale, in decibels: a mean of 16384 gives 20 *
    // log10(0.5), about -6. All-zero samples give -1000000, as the logarithm of 0 is not finite.
    double quotient = magnitude / static_cast<double>(n) / 32768.0;
    return quotient > 0 ? static_cast<float>(20.0 * std::log10(quotient)) : -1000000.0f;
}

void CAMixer::Core::emit(StepState& state) {
    if (blockCallback) blockCallback(state.work.data(), N, blockContext);
    ++state.emitted;
}

// Muted tracks keep their samples, which are mixed once the track is unmuted.
void CAMixer::Core::consumeUnmuted(size_t bytes) {
    for (auto& [id, track] : tracks)
        if (!track.muted) track.consume(bytes);
}

void CAMixer::Core::mixBlock(StepState& state) {
    // Sums wrap like 32-bit integers; only the final value is clipped to 16 bits.
    auto* sums = reinterpret_cast<uint32_t*>(state.sums.data());
    std::fill_n(sums, N, 0u);
    for (auto& [id, track] : tracks) {
        if (track.muted) continue;
        const uint8_t* p = track.data();
        const size_t held = std::min<size_t>(N, track.size() / 2);
        const float volume = track.volume;
        for (size_t i = 0; i < held; ++i) {
            int16_t s;
            std::memcpy(&s, p + 2 * i, 2);
            sums[i] += static_cast<uint32_t>(TruncToInt32(static_cast<float>(s) * volume));
        }
    }
    // Two samples of 30000 and 10000 sum to 40000 and come out as 32767.
    for (size_t i = 0; i < N; ++i)
        state.work[i] = static_cast<int16_t>(std::clamp<int32_t>(static_cast<int32_t>(sums[i]), -32768, 32767));
}

// Emits every full block the unmuted tracks can all supply, or a single silent one, and returns
// the number emitted. A null `stop` means nothing interrupts the loop.
int CAMixer::Core::step(StepState& state, const platform::sys::StopToken* stop) {
    const uint64_t before = state.emitted;
    bool silent = false;
    bool owed = false;
    {
        CAutoLock guard(lock);
        if (tracks.empty() || muteAll.load()) {
            silent = true;
        } else {
            for (auto& [id, track] : tracks) {
                auto v = volumes.find(id);
                if (v != volumes.end()) track.volume = v->second;
            }
            uint64_t fmin = std::numeric_limits<uint64_t>::max();
            uint64_t fmax = 0;
            bool anyUnmuted = false;
            for (const auto& [id, track] : tracks) {
                if (track.muted) continue;
                anyUnmuted = true;
                fmin = std::min(fmin, track.frames());
                fmax = std::max(fmax, track.frames());
            }
            if (!anyUnmuted) {
                silent = true;
            } else {
                if (fmax > 10 * N) {
                    // A track far behind the others has stopped: drop it so the rest can play.
                    std::erase_if(tracks, [](const auto& entry) {
                        return !entry.second.muted && entry.second.frames() < N;
                    });
                }
                // `fmin` still counts tracks dropped just above, so this step is silent and the
                // rest play from the next one.
                if (fmin < N) {
                    silent = true;
                    owed = true;
                } else {
                    if (state.debt > 0) {
                        // Debt counts silent blocks sent while a track was short. Skipping that
                        // much backlog brings the sound back towards real time, but only for more
                        // than 10 blocks at once. With a debt of 12 and 15 blocks held, 12 are
                        // discarded and 3 play; with a debt of 8 nothing is skipped.
                        uint64_t m = std::min(fmin / N, state.debt);
                        if (m > 10) {
                            state.debt -= m;
                            consumeUnmuted(m * N * 2);
                            fmin -= m * N;
                        }
                    }
                    while (fmin >= N) {
                        if (stop && stop->StopRequested()) break;
                        mixBlock(state);
                        consumeUnmuted(N * 2);
                        // The lock is held here, so a slow callback holds up pushSamples.
                        emit(state);
                        fmin -= N;
                    }
                }
            }
        }
    }
    // Clears the last mixed block, so the silent block below is all zeros.
    std::fill(state.work.begin(), state.work.end(), int16_t{0});
    if (silent) {
        emit(state);
        if (owed) ++state.debt;
    }
    return static_cast<int>(state.emitted - before);
}

void CAMixer::Core::run(const platform::sys::StopToken& stop) {
    StepState state;
    const int64_t t0 = clock->Ns();
    while (!stop.StopRequested()) {
        step(state, &stop);
        // The schedule counts from the start, so a late step is followed by a shorter sleep.
        const auto target = static_cast<uint64_t>(static_cast<double>(state.emitted) * kBlockPeriodMs);
        const auto elapsed = static_cast<uint64_t>((clock->Ns() - t0) / 1000000);
        // Behind schedule, the next step runs without a sleep.
        if (target <= elapsed) continue;
        // Sleep in short pieces so that a stop request is seen soon.
        int64_t remainingNs = static_cast<int64_t>(target - elapsed) * 1000000;
        while (remainingNs > 0 && !stop.StopRequested()) {
            // A wait of 50 ms becomes 20, 20 and 10.
            const int64_t piece = std::min<int64_t>(remainingNs, 20 * 1000000);
            clock->SleepNs(piece);
            remainingNs -= piece;
        }
    }
}

}  // namespace acapture
