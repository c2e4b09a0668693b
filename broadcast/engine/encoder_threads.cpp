/*
 * Connects the two encoder loops to a configuration. Each thread body turns the configuration's
 * settings and the engine's input format into a job, wraps the configuration in an adapter for one
 * kind of data, and runs the loop on the calling thread until it returns. The adapter's kind, 'v'
 * or 'a', selects the queue, event, holder and packet route, so both loops share one interface.
 */
#include "broadcast/engine/encoder_threads.h"

#include "base/str_dict.h"
#include "broadcast/engine/audio_encoder.h"
#include "broadcast/engine/encoder_holder.h"
#include "broadcast/engine/server.h"
#include "broadcast/engine/video_encoder.h"

namespace bcast {
namespace {

// One input queue of the configuration, as its encoder thread sees it.
class ConfigurationInput final : public IEncoderInput {
public:
    ConfigurationInput(std::shared_ptr<server> configuration, char kind,
                       const platform::sys::StopToken& token)
        : configuration_(std::move(configuration)), kind_(kind), token_(token) {}

    bool StopRequested() const override { return configuration_->Stopped(); }
    bool EndRequested() const override { return token_.StopRequested(); }
    std::shared_ptr<endata_t> TakeInput() override { return configuration_->TakeInput(kind_); }
    void WaitForInput(uint32_t timeoutMs) override {
        // The token's event is in the set so that an end request also breaks the infinite wait an
        // encoder makes while its configuration is running.
        platform::sys::Event::WaitAny({&configuration_->InputEvent(kind_), &token_.StopEvent()}, timeoutMs);
    }
    void PublishHolder(const std::shared_ptr<EncoderHolder>& holder) override {
        configuration_->PublishHolder(kind_, holder);
    }
    void DeliverPacket(int64_t mediaStamp, PacketPtr packet) override {
        configuration_->ServerDistributePacket(kind_, mediaStamp, std::move(packet));
    }
    // The kind is tested first, so an audio adapter never takes a request that is meant for the
    // picture encoder.
    bool TakeKeyFrameRequest() override { return kind_ == 'v' && configuration_->TakeKeyFrameRequest(); }

private:
    std::shared_ptr<server> configuration_;
    char kind_;
    // Only a reference: the caller's token must outlive the adapter, which holds because the
    // adapter is a local of the thread body.
    const platform::sys::StopToken& token_;
};

EncoderOptionList OptionsOf(const CStrDict& dict) {
    EncoderOptionList options;
    for (size_t i = 0; i < dict.Count(); ++i) {
        const CStrDict::Pair& pair = dict.At(i);
        if (!pair.key) continue;
        // An absent value stays distinct from an empty one, since the encoder is not passed an
        // option without a value.
        options.emplace_back(pair.key, pair.value ? std::optional<std::string>(pair.value)
                                                  : std::nullopt);
    }
    return options;
}

}  // namespace

int VideoEncoderThread(std::shared_ptr<server> configuration, const platform::sys::StopToken& token) {
    if (!configuration) return 0;
    const StreamSettings& settings = configuration->Settings();
    const StreamFormat& format = configuration->Format();
    VideoEncoderJob job;
    job.output.width = settings.format.width;
    job.output.height = settings.format.height;
    job.output.rateNum = settings.format.frameRateNum;
    job.output.rateDen = settings.format.frameRateDen;
    job.output.codecName = settings.videoCodec.value_or("");
    job.output.options = OptionsOf(settings.videoOptions);
    // The input size and rate come from the engine, the output ones from the settings. They may
    // differ, for example 1920x1080 frames for a 1280x720 encoder.
    job.inputWidth = format.width;
    job.inputHeight = format.height;
    job.inputRateNum = format.frameRateNum;
    job.inputRateDen = format.frameRateDen;
    ConfigurationInput input(configuration, 'v', token);
    return RunVideoEncoder(input, job);
}

int AudioEncoderThread(std::shared_ptr<server> configuration, const platform::sys::StopToken& token) {
    if (!configuration) return 0;
    const StreamSettings& settings = configuration->Settings();
    const StreamFormat& format = configuration->Format();
    AudioEncoderJob job;
    job.codecName = settings.audioCodec.value_or("");
    job.options = OptionsOf(settings.audioOptions);
    // Rate and channel count describe the mixed blocks, so they are taken from the engine's format
    // and not from the output's settings.
    job.sampleRate = format.sampleRate;
    job.channels = format.channels;
    job.bitRate = settings.format.sampleRate;
    ConfigurationInput input(configuration, 'a', token);
    return RunAudioEncoder(input, job);
}

}  // namespace bcast
