#pragma once
// The open project: scenes, broadcast channels, recent addresses, name and file. One per
// process, owned by the application object and used on its UI thread (no lock of its own).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/auto_lock.h"
#include "base/notify_provider.h"
#include "base/source_desc.h"
#include "broadcast/stream_channel.h"
#include "platform/sys/clock.h"
#include "project/kept_elements.h"
#include "project/scene.h"

namespace kestrava {
class CXmlFile;
}

// The sources of each scene as a load found them, by scene index; the core creates them after
// the load. A lookup of a missing index makes an empty list.
using PendingSourceMap = std::map<int32_t, std::vector<SourceDesc>>;

class CProject {
public:
    enum RecentList : int32_t { kRecentPages = 0, kRecentCameras = 1 };
    static constexpr size_t kMaxRecents = 20;
    static constexpr const char* kVersion = "1.4";
    // A change counts only this long after a load or save; autosave runs this long after it.
    static constexpr uint32_t kChangeQuietMs = 4000;

    // Name "My Project", one scene "Scene 1", the default path.
    explicit CProject(platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    ~CProject();
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;

    // Takes ownership; null makes "Scene <count + 1>". Returns the new scene's index.
    int32_t AddScene(kestrava::CScene* scene);
    kestrava::CScene* GetScene(int32_t index) const;
    kestrava::CScene* FindScene(const std::string& id) const;
    void DeleteScenes();
    // Destroys the scene at the index (beforeSceneDeleted first) and removes it from the list;
    // an index out of range does nothing. The active index is left for the caller to settle.
    void DeleteScene(int32_t index);
    void ActivateScene(int32_t index);
    kestrava::CScene* GetActiveScene() const { return GetScene(activeSceneIndex); }
    int32_t GetActiveSceneIndex() const { return activeSceneIndex; }
    std::string GetPath() const { return path; }

    void Reset();
    void Clear();
    // Exceptions of the reader reset the project and reach the caller. A file that is refused
    // (another root or version) is never made the project's file, and refusal says why; a project
    // whose own file was refused or could not be read is left without a file, so nothing saves
    // over it until the user chooses where to save. A "~.backup" left by a killed save replaces
    // the file only when the file is missing or does not read as a project; otherwise the backup
    // is the older one and is removed.
    bool Load(const std::optional<std::string>& file);
    // Without a file: to the project's own file under the "~.backup" rule. Never throws.
    bool Save(bool autosave, const std::optional<std::string>& file);
    bool SaveAs(const std::string& file);

    bool RemoveChannel(int32_t index);
    // The recent lists change on the main loop's thread while the UI thread saves, loads and
    // lists them: each of these takes recentsLock.
    bool AddRecent(int32_t list, std::string address);
    void WriteRecents(kestrava::CXmlFile& file) const;
    // A copy of the list (kRecentPages or kRecentCameras); empty for any other.
    std::vector<std::string> GetRecents(int32_t list) const;
    // Replaces both lists; used by the reader.
    void SetRecents(std::vector<std::string> pages, std::vector<std::string> cameras);

    // The change rule: marks the project changed unless it was loaded or saved within the quiet
    // time. True when the caller should (re)start its autosave timer (kChangeQuietMs), which a
    // project without a file never has.
    bool MarkChanged(bool autosave);

    // The project whose file is being read, or null outside a load.
    static CProject* LoadingProject();

    // The tip-notification providers, as one consistent copy and replaced whole, under
    // providersLock.
    NotifyProviderMap GetProviders() const;
    void SetProviders(NotifyProviderMap map);
    // Sets the map only while the project has no provider; false when it has one. One step
    // under the lock, so a settings change in between is never overwritten.
    bool SetProvidersIfEmpty(NotifyProviderMap map);

    uint32_t lastSaveTime = 0;
    bool changed = false;
    std::string path;  // empty: no file (after a refusal) until a Save As
    std::string name = "My Project";
    // Why the last Load refused its file, for the user; empty when it took the file or found none.
    std::string refusal;
    std::vector<std::unique_ptr<kestrava::CScene>> scenes;
    std::vector<StreamChannel> channels;
    // The chat client's thread reads the providers for every tip while the settings command or a
    // load replaces them on the UI thread: every access holds providersLock.
    mutable CriticalSection providersLock;
    NotifyProviderMap providers;
    int32_t activeSceneIndex = 0;
    int32_t sceneIndexLoading = 0;
    PendingSourceMap pendingSources;
    // Called with each scene just before DeleteScenes (and so every load, reset and clear)
    // deletes it: records kept elsewhere under a scene's parts go with the scene.
    std::function<void(const kestrava::CScene&)> beforeSceneDeleted;
    // The loaded file's document, into which every save merges what it writes, so what this
    // version does not read stays in the file (kept_elements.h). Empty without a loaded file.
    kestrava::XmlElement keptDocument;
    mutable CriticalSection recentsLock;
    std::vector<std::string> recentPages;    // under recentsLock
    std::vector<std::string> recentCameras;  // under recentsLock

private:
    // The load after the backup rule; the loaded flag tells whether the file was taken.
    bool ReadFile(const std::string& file);

    platform::sys::IClock& clock_;
};
