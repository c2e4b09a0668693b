// The shared-memory link's picture path for 1280x720 BGRA records: the time from the peer
// setting the VIDEO event to the endpoint's callback starting, and the records per second the
// whole way sustains (the peer copies a picture into the section, the callback copies it out, as
// the layer does). The peer here is a thread writing through its own mapping of the section,
// exactly as brovix's writer does from its process. Reference: the same hand-over through a
// process-local eventfd Event and a plain buffer, which bounds what any signalling can do.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/named_event.h"
#include "platform/sys/shared_section.h"
#include "platform/sys/thread.h"
#include "video/sources/avlink/client.h"

namespace {

constexpr size_t kPictureBytes = 1280 * 720 * 4;

// What a receiver does with a record: note when it arrived, keep a copy, say it is done.
struct Receiver {
    std::vector<uint8_t> kept = std::vector<uint8_t>(kPictureBytes);
    std::atomic<int64_t> setAtNs{0}, latencyNs{0};
    platform::sys::Event done;
    void Take(const uint8_t* bytes, size_t count) {
        latencyNs = platform::sys::MonotonicNs() - setAtNs.load();
        std::memcpy(kept.data(), bytes, count);
        done.Set();
    }
};

// Times the whole way per record (real time) and reports the event-to-callback part beside it.
template <typename Send>
void Measure(benchmark::State& state, Receiver& receiver, Send send) {
    const std::vector<uint8_t> picture(kPictureBytes, 0x80);
    double latencySum = 0;
    const int64_t start = platform::sys::MonotonicNs();
    for (auto _ : state) {
        send(picture);
        if (!receiver.done.Wait(5000)) {
            state.SkipWithError("no delivery");
            return;
        }
        latencySum += receiver.latencyNs.load() / 1e9;
    }
    const double wall = (platform::sys::MonotonicNs() - start) / 1e9;
    state.counters["us_event_to_callback"] = latencySum / state.iterations() * 1e6;
    state.counters["records_per_s"] = state.iterations() / wall;
}

void Ours_picture_720p(benchmark::State& state) {
    Receiver receiver;
    avlink::i_client link("");
    link.source().setVideoCallback([&](const uint8_t* bytes, int32_t count, void*) { receiver.Take(bytes, count); }, nullptr);
    const avlink::LinkNames names = avlink::LinkNamesFor(link.connectionId());
    platform::sys::SharedSection video;
    platform::sys::NamedEvent event;
    if (!video.Open(names.videoSection, avlink::kVideoSectionSize) || !event.Open(names.videoEvent)) {
        state.SkipWithError("cannot open the link's VIDEO section");
        return;
    }
    Measure(state, receiver, [&](const std::vector<uint8_t>& picture) {
        std::memcpy(video.Data() + avlink::kDataCountSize, picture.data(), picture.size());
        avlink::PutU32(video.Data(), static_cast<uint32_t>(picture.size()));
        receiver.setAtNs = platform::sys::MonotonicNs();
        event.Set();
    });
}

void Eventfd_picture_720p(benchmark::State& state) {
    Receiver receiver;
    std::vector<uint8_t> buffer(kPictureBytes);
    platform::sys::Event ready;
    platform::sys::Thread reader;
    reader.Start("reference reader", [&](const platform::sys::StopToken& stop) {
        platform::sys::Event* events[] = {&stop.StopEvent(), &ready};
        while (platform::sys::Event::WaitAny(events) == 1) receiver.Take(buffer.data(), buffer.size());
    });
    Measure(state, receiver, [&](const std::vector<uint8_t>& picture) {
        std::memcpy(buffer.data(), picture.data(), picture.size());
        receiver.setAtNs = platform::sys::MonotonicNs();
        ready.Set();
    });
    reader.StopAndJoin(2000);
}

BENCHMARK(Ours_picture_720p)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Eventfd_picture_720p)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The link's names are the same in every process (the first endpoint is 1): a folder of our
    // own keeps a running kestrava's links apart from ours.
    char folder[] = "/tmp/kv_avlink_bench_XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    const int result = kvbench::RunWithRatios(argc, argv, "Event to callback, 1280x720 BGRA record", {"picture_720p"}, "Eventfd");
    std::filesystem::remove_all(folder);
    return result;
}
