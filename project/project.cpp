/*
 * Keeps the open project's scenes and settings in memory and moves them to and from an XML file.
 * Load passes through ReadFile, which settles a leftover backup, parses the whole document and
 * checks its root before it clears the project and lets the element readers fill it. Save copies
 * the project's own file aside, writes the new one, then removes the copy or puts it back. Both
 * end by restarting the quiet time that MarkChanged measures from lastSaveTime. Providers and
 * recents are shared with other threads, so they are reached through methods that take their own
 * locks.
 */
#include "project/project.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "audio/audio_context.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/scene_activation_lock.h"
#include "broadcast/preset_store.h"
#include "platform/sys/uuid.h"
#include "project/data_folder.h"
#include "project/file_stream.h"
#include "project/project_elements.h"
#include "project/scene_video.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

using kestrava::CScene;
using kestrava::CXmlFile;
using kestrava::CXmlNode;
namespace fs = std::filesystem;

namespace {

// One pointer for the process, and LoadingScope ends by setting it to null rather than to its
// former value, so loads must not be nested.
CProject* g_loadingProject = nullptr;

// Marks the project being loaded for the element readers while a load runs.
class LoadingScope {
public:
    explicit LoadingScope(CProject* project) { g_loadingProject = project; }
    ~LoadingScope() { g_loadingProject = nullptr; }
};

std::string BackupName(const std::string& file) { return file + "~.backup"; }

// A crash while copying must leave neither a half backup nor a half restored project file.
bool CopyOver(const std::string& from, const std::string& to) {
    return kestrava::FileStream::CopyFile(from, to) == 0;
}

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing, which Save relies on because it calls this outside its try block.
bool Exists(const std::string& file) {
    std::error_code ec;
    return !file.empty() && fs::exists(file, ec);
}

// True when the file reads as a document whose root is "project" (of any version).
bool ReadsAsProject(const std::string& file) {
    // An exception while opening or parsing counts as "not a project", so ReadFile turns to the
    // backup instead of failing the load.
    try {
        CXmlNode root;
        CXmlFile xml(CXmlFile::kRead);
        xml.Open(file);
        CXmlNode::ReadTree(xml, root);
        const CXmlNode* top = root.FirstChild();
        return top && top->Name() == "project";
    } catch (...) {
        return false;
    }
}

}  // namespace

CProject::CProject(platform::sys::IClock& clock) : clock_(clock) {
    // Reset leaves lastSaveTime alone, so it is set here; changes in the first 4000 ms of a new
    // project then do not mark it changed.
    lastSaveTime = clock_.TickMs();
    Reset();
}

CProject::~CProject() { Clear(); }

CProject* CProject::LoadingProject() { return g_loadingProject; }

int32_t CProject::AddScene(CScene* scene) {
    if (!scene) {
        scene = new CScene();
        // The number is taken before the scene is inserted: with two scenes present the new one is
        // "Scene 3" and the returned index is 2.
        scene->name = "Scene " + std::to_string(scenes.size() + 1);
    }
    scenes.emplace_back(scene);
    return static_cast<int32_t>(scenes.size() - 1);
}

CScene* CProject::GetScene(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= scenes.size()) return nullptr;
    return scenes[static_cast<size_t>(index)].get();
}

CScene* CProject::FindScene(const std::string& id) const {
    for (const auto& scene : scenes) {
        if (scene->id == id) return scene.get();
    }
    return nullptr;
}

void CProject::DeleteScenes() {
    g_logfile.PrintW("Deleting scenes");
    // The callback sees the scene while it is still whole. Scenes already destroyed stay in the
    // list as null entries until the clear below, so the callback must not call FindScene, which
    // dereferences the entries.
    for (auto& scene : scenes) {
        if (beforeSceneDeleted) beforeSceneDeleted(*scene);
        scene.reset();
    }
    scenes.clear();
    g_logfile.PrintW("Done deleting scenes");
}

// Later scenes move down by one. With three scenes and active index 1, deleting index 0 leaves the
// active index at 1, which now stands for the scene that was at 2.
void CProject::DeleteScene(int32_t index) {
    if (!GetScene(index)) return;
    const auto at = scenes.begin() + index;
    if (beforeSceneDeleted) beforeSceneDeleted(**at);
    at->reset();
    scenes.erase(at);
}

void CProject::ActivateScene(int32_t index) {
    CScene* chosen = GetScene(index);
    if (!chosen) return;
    CAutoLock lock(SceneActivationLock());
    // Every scene is switched off first, the chosen one included, and only then is the chosen one
    // switched on, all under one lock, so two scenes are not left active together.
    for (const auto& scene : scenes) {
        if (scene->videoContext) scene->videoContext->setActive(false, true);
        if (scene->audioContext) scene->audioContext->setActive(false);
    }
    if (chosen->videoContext) chosen->videoContext->setActive(true, true);
    if (chosen->audioContext) chosen->audioContext->setActive(true);
    activeSceneIndex = index;
}

// Unlike Clear, this leaves a usable project with one scene and a path, and it does not touch the
// providers or the recent lists.
void CProject::Reset() {
    g_logfile.PrintW("Resetting project to defaults");
    DeleteScenes();
    name = "My Project";
    g_logfile.PrintW("Clearing stream settings");
    channels.clear();
    g_logfile.PrintW("Creating deafult scene");
    auto* scene = new CScene();
    scene->name = "Scene 1";
    g_logfile.PrintW("Registering deafult scene");
    AddScene(scene);
    activeSceneIndex = 0;
    // A reset project has no sources, also after a load that failed half-way, whose lists (or
    // the previous project's) must not come back into the default scene.
    pendingSources.clear();
    keptDocument = {};
    g_logfile.PrintW("Getting deafult project path");
    path = kestrava::UserDataFile("default.xml").string();
}

// Leaves the project without any scene and keeps path as it was; ReadFile settles the path
// afterwards and Load adds a scene if none was read.
void CProject::Clear() {
    name.clear();
    DeleteScenes();
    channels.clear();
    SetProviders({});
    pendingSources.clear();
    keptDocument = {};
    SetRecents({}, {});
}

bool CProject::Load(const std::optional<std::string>& file) {
    bool result = false;
    refusal.clear();
    if (file) {
        try {
            result = ReadFile(*file);
        } catch (...) {
            // Reset points path at default.xml, so the comparison below matches only when that
            // very file failed. After a failure of another file, path stays at default.xml.
            Reset();
            // A damaged default file is not replaced by the reset project behind the user's back.
            if (path == *file) path.clear();
            throw;
        }
    }
    // A version refusal returns after Clear, and a file may hold no scenes, so the list can be
    // empty here; without this, GetActiveScene would give null.
    if (scenes.empty()) AddScene(nullptr);
    return result;
}

bool CProject::ReadFile(const std::string& file) {
    // The store makes its hardware choice before any preset of the file reaches it.
    GetStreamPresets();
    g_logfile.PrintW("Loading project file \"%s\"", file.c_str());
    const std::string backup = BackupName(file);
    if (Exists(backup)) {
        std::error_code ec;
        if (Exists(file) && ReadsAsProject(file)) {
            // A save that was killed after its file was put in place, before its backup was
            // removed: the file is the newer one.
            g_logfile.PrintW("Removing stale project backup \"%s\"", backup.c_str());
            fs::remove(backup, ec);
        } else {
            g_logfile.PrintW("The project file was saved with errors. Restoring from from backup \"%s\"",
                             backup.c_str());
            // The backup is removed only once the copy has succeeded; otherwise it stays for the
            // next load to try again.
            if (CopyOver(backup, file)) fs::remove(backup, ec);
        }
    }
    if (!Exists(file)) {
        g_logfile.PrintW("Project file \"%s\" no found", file.c_str());
        return false;
    }
    // Ends on every way out, exceptions included, so LoadingProject gives null again as soon as
    // the load is over.
    LoadingScope loading(this);
    CXmlNode root;
    kestrava::XmlElement document;
    {
        CXmlFile xml(CXmlFile::kRead);
        xml.Open(file);
        // One pass gives two results: root feeds the element readers below, while document becomes
        // keptDocument for later saves.
        CXmlNode::ReadTree(xml, root, &document);
    }
    // Another kind of file: the project stays as it was, its own file included, unless that is
    // the refused file.
    const CXmlNode* top = root.FirstChild();
    if (!top || top->Name() != "project") {
        refusal = "The file \"" + file + "\" is not a Kestrava project; it was left as it is.";
        if (path == file) path.clear();
        return false;
    }
    Clear();
    // Clear has emptied the name, so a file without this attribute gives an empty name, not "My
    // Project".
    if (const std::string* fileName = top->FindAttribute("name")) name = *fileName;
    const std::string* version = top->FindAttribute("ver");
    // The texts must be equal: "1.3" and "1.40" are refused just like a missing attribute.
    if (!version || *version != kVersion) {
        // Refused: the cleared project gets no file, so no save replaces the refused one
        // until the user chooses where to save.
        refusal = "The project file \"" + file + "\" has version \"" + (version ? *version : std::string()) +
                  "\"; this version of Kestrava reads version \"" + kVersion +
                  "\" only. The file was left as it is; use Save As... to keep your work in another file.";
        path.clear();
        return false;
    }
    kestrava::ReadProjectElements(*top, *this);
    // The document, the path and the save time are taken over only after the readers have
    // finished, so an exception from them never ties a half-read project to the file.
    keptDocument = std::move(document);
    lastSaveTime = clock_.TickMs();
    changed = false;
    path = file;
    return true;
}

// Only a save without a file argument makes a backup. With one, backup stays empty and backupMade
// false, so the removal and the restore below are both skipped.
bool CProject::Save(bool autosave, const std::optional<std::string>& file) {
    const std::string target = file ? *file : path;
    std::string backup;
    bool backupMade = false;
    if (file) {
        g_logfile.PrintW("Saving project file \"%s\"", target.c_str());
    } else {
        if (!target.empty()) backup = BackupName(target);
        // A first save has nothing to protect: only an existing file is backed up.
        if (Exists(target)) {
            backupMade = CopyOver(target, backup);
            if (!backupMade) g_logfile.PrintW("Failed to save project backup file: \"%s\"", target.c_str());
        }
        if (autosave) g_logfile.PrintW("Auto saving current project file");
        else g_logfile.PrintW("Saving project file \"%s\"", target.c_str());
    }
    try {
        CXmlFile xml(CXmlFile::kWrite);
        // An empty target is thrown as well, so a project without a file ends in the same logged
        // failure and false result as a file that cannot be opened.
        if (target.empty() || !xml.Open(target))
            throw CKVExcept("Failed to open project file for writing: \"%s\"", target.c_str());
        if (!keptDocument.name.empty()) xml.KeepUnknown(&keptDocument);
        xml.OpenTag("project").WriteAttribute("name", name).WriteAttribute("ver", kVersion);
        kestrava::WriteProjectElements(xml, *this);
        xml.CloseTag();
        // Only a true result counts as saved; a false one falls through to the restore at the end,
        // as both catch blocks do.
        if (xml.Close()) {
            // Also a backup left by an earlier run: it must not come back over this save.
            std::error_code ec;
            if (!backup.empty()) fs::remove(backup, ec);
            lastSaveTime = clock_.TickMs();
            changed = false;
            return true;
        }
        g_logfile.PrintW("Failed to save project file: [Unknown error]");
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Failed to save project file: %s.", e.Message());
    } catch (...) {
        g_logfile.PrintW("Failed to save project file: [Unknown error]");
    }
    g_logfile.PrintW("Restoring project file from backup \"%s\"", backup.c_str());
    // Only a copy made by this call is put back, since a backup from an earlier run may be older
    // than the target. If copying back fails, the backup stays for ReadFile to find.
    if (backupMade && CopyOver(backup, target)) {
        std::error_code ec;
        fs::remove(backup, ec);
    }
    return false;
}

bool CProject::SaveAs(const std::string& file) {
    // Pairs each old id with its replacement, so the kept document can be renamed to match before
    // Save merges it with the scenes.
    std::vector<std::pair<std::string, std::string>> renames;
    for (const auto& scene : scenes) {
        std::string id = platform::sys::NewUuidText();
        renames.emplace_back(scene->id, id);
        scene->id = std::move(id);
    }
    // What the file held beyond what this version reads stays with its scene.
    kestrava::RenameKeptScenes(keptDocument, renames);
    const bool saved = Save(false, file);
    if (saved) path = file;
    return saved;
}

NotifyProviderMap CProject::GetProviders() const {
    CAutoLock lock(providersLock);
    return providers;
}

void CProject::SetProviders(NotifyProviderMap map) {
    CAutoLock lock(providersLock);
    // The old map ends up in the parameter, which is destroyed after the lock is released, so
    // freeing it does not hold up a reader.
    providers.swap(map);
}

bool CProject::SetProvidersIfEmpty(NotifyProviderMap map) {
    CAutoLock lock(providersLock);
    if (!providers.empty()) return false;
    providers.swap(map);
    return true;
}

bool CProject::RemoveChannel(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= channels.size()) return false;
    channels.erase(channels.begin() + index);
    return true;
}

bool CProject::AddRecent(int32_t list, std::string address) {
    if (address.empty() || (list != kRecentPages && list != kRecentCameras)) return false;
    CAutoLock lock(recentsLock);
    std::vector<std::string>& recents = list == kRecentPages ? recentPages : recentCameras;
    // A known address keeps its place; it is not moved to the front.
    if (std::find(recents.begin(), recents.end(), address) != recents.end()) return false;
    recents.insert(recents.begin(), std::move(address));
    // New entries go in front, so the cut drops the oldest. SetRecents applies no limit: a list of
    // 30 read from a file stays at 30 until the next new address makes it 31 and this cuts it to
    // 20.
    if (recents.size() > kMaxRecents) recents.resize(kMaxRecents);
    return true;
}

std::vector<std::string> CProject::GetRecents(int32_t list) const {
    CAutoLock lock(recentsLock);
    if (list == kRecentPages) return recentPages;
    if (list == kRecentCameras) return recentCameras;
    return {};
}

void CProject::SetRecents(std::vector<std::string> pages, std::vector<std::string> cameras) {
    CAutoLock lock(recentsLock);
    recentPages = std::move(pages);
    recentCameras = std::move(cameras);
}

void CProject::WriteRecents(CXmlFile& file) const {
    CAutoLock lock(recentsLock);
    // Empty lists get no element, and the reader gives an empty list for a missing one, so nothing
    // is lost.
    if (recentPages.empty() && recentCameras.empty()) return;
    file.OpenTag("recents");
    if (!recentPages.empty()) file.OpenTag("browsers").WriteStrings(recentPages).CloseTag();
    if (!recentCameras.empty()) file.OpenTag("ipcams").WriteStrings(recentCameras).CloseTag();
    file.CloseTag();
}

bool CProject::MarkChanged(bool autosave) {
    // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFF00 to 0x00000F00
    // it is 0x1000, or 4096 ms, which counts as a change. Once set, changed stays true until a
    // load or save succeeds, so later calls inside the quiet time can still return true.
    if (static_cast<uint32_t>(clock_.TickMs() - lastSaveTime) >= kChangeQuietMs) changed = true;
    return changed && autosave && !path.empty();
}
