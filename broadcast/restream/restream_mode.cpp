#include "broadcast/restream/restream_mode.h"

#include <mutex>

#include "broadcast/engine/engine.h"
#include "broadcast/engine/hardware_inventory.h"
#include "broadcast/restream/ingest_scheme.h"
#include "broadcast/restream/restream_candidates.h"
#include "broadcast/restream/restream_session.h"
#include "broadcast/restream/restreaming.h"
#include "broadcast/restream/wss_client.h"
#include "broadcast/restream_state.h"
#include "platform/sys/clock.h"
#include "platform/sys/uuid.h"

namespace bcast {
namespace {

// Lets the restream configuration's ingest connect before the first destination is added.
constexpr int64_t kSettleNs = 500'000'000;

struct Session {
    std::mutex bootstrapLock;  // one bootstrap or session change at a time; openUrl and open
    std::string openUrl;
    bool open = false;
};

Session& S() {
    // Streamers end sessions while the process exits: made once, never destroyed.
    static Session* session = new Session;
    return *session;
}

// Set on the thread that runs a bootstrap, whose own open of the restream configuration must
// not wait for itself.
thread_local bool t_bootstrapping = false;

// With the bootstrap lock held.
bool OpenSession(Session& session, const std::string& url) {
    if (session.open && session.openUrl == url) return false;
    if (RestreamStartSession(url) != 0) return false;
    std::string name;
    if (RestreamCreate(name) != 0) return false;
    const std::shared_ptr<wss::client> client = Restreaming().Client();
    if (!client || !IsAcceptedIngestUrl(client->IngestUrl())) return false;
    session.openUrl = url;
    session.open = true;
    return true;
}

// With the bootstrap lock held.
bool EndSession(Session& session) {
    if (!session.open) return false;
    const bool sent = RestreamDestroy() == 0;
    session.openUrl.clear();
    session.open = false;
    return sent;
}

std::string SessionApiUrl() {
    restreaming& record = Restreaming();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.wsApi;
}

void Settle() {
    platform::sys::IClock* clock;
    {
        restreaming& record = Restreaming();
        std::lock_guard<std::mutex> guard(record.lock);
        clock = record.clock;
    }
    clock->SleepNs(kSettleNs);
}

// With the bootstrap lock held; opening the configuration re-enters RestreamBootstrap on this thread.
void OpenRestreamConfiguration(const StreamSettings& settings) {
    struct Bootstrapping {
        Bootstrapping() { t_bootstrapping = true; }
        ~Bootstrapping() { t_bootstrapping = false; }
    } bootstrapping;
    EngineOpenOutput(settings);
}

std::optional<std::string> SessionIngestUrl() {
    const std::shared_ptr<wss::client> client = Restreaming().Client();
    if (!client) return std::nullopt;
    std::string url = client->IngestUrl();
    if (!IsAcceptedIngestUrl(url)) return std::nullopt;
    return url;
}

bool AddDestination(const std::string& url, int32_t id) {
    return RestreamAddDestination(url, std::to_string(id), "rtmp", "") == 0;
}

bool RemoveDestination(int32_t id) { return RestreamRemoveDestination(std::to_string(id)) == 0; }

}  // namespace

RestreamHooks RestreamModeHooks() {
    return RestreamHooks{&RestreamBootstrap, &SessionIngestUrl, &AddDestination, &RemoveDestination};
}

bool RestreamBootstrap() {
    if (!EngineRestreamMode()) return EngineReady();
    if (t_bootstrapping) return true;
    const std::string base = RestreamBaseAddress();
    Session& session = S();
    std::lock_guard<std::mutex> guard(session.bootstrapLock);
    if (session.open) return true;

    const std::string url = base + platform::sys::NewUuidText();
    if (RestreamSettingsPresent()) {
        // Without a session the output opens as an ordinary one and the next output tries again.
        if (!OpenSession(session, url)) return EngineReady();
        StreamSettings settings = RestreamSettingsCopy();
        settings.url = SessionApiUrl();
        OpenRestreamConfiguration(settings);
        EngineSetReady(true);
        Settle();
        return EngineReady();
    }
    const bool opened = OpenSession(session, url);
    if (opened) OpenRestreamConfiguration(ChooseRestreamCandidate(ProcessHardwareInventory(), SessionApiUrl()));
    Settle();
    // A failed session refuses every output, recordings included, until EngineSetFormat.
    EngineSetReady(opened);
    return opened;
}

bool RestreamSessionOpen(const char* url) {
    Session& session = S();
    std::lock_guard<std::mutex> guard(session.bootstrapLock);
    return url ? OpenSession(session, url) : EndSession(session);
}

}  // namespace bcast
