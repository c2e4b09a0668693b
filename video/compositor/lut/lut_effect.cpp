/*
 * Turns the selected LUT name into a 3D table and hands it to the effect object. resolveSelected
 * maps the selection to a path and a cache key, loadSelected finds or reads that LUT, and
 * CreateLookupTable builds table_, which applyProperties passes on. A load requested before a
 * device context exists waits for applyProperties. lock_ guards the cache, current_ and table_ but
 * is given up while a file is read, so cache entries have to be looked up again afterwards.
 */
#include "video/compositor/lut/lut_effect.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/app_folders.h"
#include "base/logfile.h"
#include "platform/gfx/draw.h"
#include "platform/sys/result_code.h"
#include "video/compositor/canvas.h"
#include "video/compositor/lut/loaded_image.h"
#include "video/compositor/video_context.h"

namespace vcapture {

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kArithmeticOverflow = 0x80070216u;
constexpr const char* kOriginal = "Original";
constexpr const char* kCustom = "custom";
// Positions in the property list, matching the order of the addProperty calls in the constructor;
// the two have to change together.
constexpr size_t kItems = 0, kSelected = 1, kCustomPath = 2;

// The active scene's canvas shows its loading screen while a LUT file is read. The flag is
// cleared on the scene active when the read ends: a context found earlier may have been
// deleted meanwhile.
void MarkCanvasLoading(bool loading) {
    if (CVideoContext* context = GetActiveContext())
        if (CMMFCanvas* canvas = context->getCanvas()) canvas->setLoading(loading);
}

// Item names stay plain file names inside the "luts" folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

void LogLoadFailure() { g_logfile.PrintA("ERROR in lut effect: can't create lookup table."); }

}  // namespace

uint32_t CreateLookupTable(const LutFile& lut, std::shared_ptr<const gfx::Lut3D>& table) {
    const uint64_t n = uint32_t(lut.gridSize);
    // A negative gridSize becomes a huge unsigned value and fails the first test, which also keeps
    // the 64-bit product from wrapping. Four floats take 16 bytes, so n = 16383 gives 4294443024
    // and passes, while 16384 gives 4294967296 and is refused.
    if (n > 0x0FFFFFFF || 16 * n * n > 0xFFFFFFFEull) return kArithmeticOverflow;
    if (n == 0 || lut.table.size() < n * n * n * 4) return 0;
    auto made = std::make_shared<gfx::Lut3D>();
    if (!made->Set(int(n), lut.table.data())) return platform::sys::kResultFail;
    table = std::move(made);
    return 0;
}

CD2DEffectLUT::CD2DEffectLUT() : CD2DEffectLUT(GetResourceFolder()) {}

CD2DEffectLUT::CD2DEffectLUT(std::string resourceFolder)
    : CD2DEffect("LUT", gfx::EffectKind::LookupTable3D, "{D8E22E9F-4514-4EC9-BEE1-737D2D0E109A}", kCategoryLut),
      resourceFolder_(std::move(resourceFolder)) {
    addProperty(EffectProperty(refreshItems()));
    addProperty(EffectProperty("selected", ""));
    addProperty(EffectProperty("custom", ""));
}

CD2DEffectLUT::~CD2DEffectLUT() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    table_.reset();
    current_ = nullptr;
    cache_.clear();
}

std::vector<std::string> CD2DEffectLUT::refreshItems() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    itemNames_.clear();
    if (resourceFolder_.empty()) return itemNames_;
    itemNames_.push_back(kOriginal);
    std::vector<std::string> found;
    std::error_code error;
    // The error-code overloads do not throw: a missing folder ends the loop at once and leaves
    // just "Original" in the list.
    for (std::filesystem::directory_iterator it(resourceFolder_ + "luts", error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = it->path().filename().string();
        // Cutting at the last dot turns "a.b.png" into "a.b". The match is case-sensitive, so
        // "a.PNG" is left out, as is a file called just ".png".
        const size_t dot = file.rfind('.');
        if (dot != std::string::npos && dot > 0 && file.compare(dot, std::string::npos, ".png") == 0)
            found.push_back(file.substr(0, dot));
    }
    std::sort(found.begin(), found.end());
    itemNames_.insert(itemNames_.end(), found.begin(), found.end());
    return itemNames_;
}

bool CD2DEffectLUT::isItem(const std::string& name) const {
    if (!IsPlainName(name)) return false;
    const std::vector<std::string> names = refreshItems();
    // The search skips the built-in "Original", so that name counts only if the folder has an
    // Original.png. The size test keeps begin() + 1 valid when the list is empty for want of a
    // resource folder.
    return names.size() > 1 && std::find(names.begin() + 1, names.end(), name) != names.end();
}

std::vector<EffectProperty>& CD2DEffectLUT::getProperties() {
    std::vector<EffectProperty>& properties = CD2DEffect::getProperties();
    if (!resourceFolder_.empty()) properties[kItems].items = refreshItems();
    return properties;
}

const std::vector<EffectProperty>& CD2DEffectLUT::getProperties() const {
    return const_cast<CD2DEffectLUT*>(this)->getProperties();
}

bool CD2DEffectLUT::isEnabled() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return enabled_;
}

// For a listed selection "Warm" the path ends in "luts/Warm.png" and the key is "Warm"; for
// "custom" the user's path serves as both. An unlisted name keeps its key with an empty path, so a
// LUT cached earlier is still found but a new read fails.
CD2DEffectLUT::Resolved CD2DEffectLUT::resolveSelected() const {
    const std::vector<EffectProperty>& properties = CD2DEffect::getProperties();
    const std::string& selected = properties[kSelected].text;
    if (selected == kCustom) return {properties[kCustomPath].text, properties[kCustomPath].text};
    if (selected.empty()) return {};
    // Only names the folder lists (a file named exactly key + ".png") become paths.
    return {isItem(selected) ? resourceFolder_ + "luts/" + selected + ".png" : std::string(), selected};
}

LutFile* CD2DEffectLUT::cached(const std::string& key) const {
    // Callers hold lock_. Entries are separately allocated, so a result stays valid when the
    // vector grows, but not once releaseCache drops it.
    for (const auto& lut : cache_)
        if (lut->name == key) return lut.get();
    return nullptr;
}

std::unique_ptr<LutFile> CD2DEffectLUT::readLut(const std::string& path, const std::string& key,
                                                std::unique_lock<std::recursive_mutex>& lock) {
    auto lut = std::make_unique<LutFile>();
    // The mutex is recursive, so this frees it for other threads only if the caller holds it just
    // once. Meanwhile releaseCache or another load may change the cache.
    lock.unlock();
    MarkCanvasLoading(true);
    const bool loaded = LoadLutFile(*lut, path, key);
    MarkCanvasLoading(false);
    lock.lock();
    // Null means either a failed read or a key already cached, so callers search the cache again
    // to tell the two apart.
    if (!loaded) return nullptr;
    // Another thread may have cached the same key meanwhile: keep one.
    if (cached(key) != nullptr) return nullptr;
    return lut;
}

uint32_t CD2DEffectLUT::loadSelected(std::unique_lock<std::recursive_mutex>& lock) {
    const Resolved resolved = resolveSelected();
    LutFile* lut = cached(resolved.key);
    if (lut == nullptr) {
        // Cleared before the read, so a failed load leaves no LUT in use and releaseCache may drop
        // the previous one while the lock is released.
        current_ = nullptr;
        if (resolved.key.empty()) return platform::sys::kResultFail;
        std::unique_ptr<LutFile> loaded = readLut(resolved.path, resolved.key, lock);
        lut = cached(resolved.key);
        if (loaded != nullptr) {
            cache_.push_back(std::move(loaded));
            lut = cache_.back().get();
        }
        if (lut == nullptr) return platform::sys::kResultFail;
    }
    current_ = lut;
    return CreateLookupTable(*current_, table_);
}

void CD2DEffectLUT::failLoad() {
    table_.reset();
    LogLoadFailure();
    enabled_ = false;
}

void CD2DEffectLUT::setEnabled(bool on) {
    std::unique_lock<std::recursive_mutex> lock(lock_);
    enabled_ = on;
    if (!on) return;
    // The load is then left to applyProperties; until that clears the flag, enabling again does
    // not read the file here.
    if (getDeviceContext() == nullptr) pendingLoad_ = true;
    const std::string& selected = CD2DEffect::getProperties()[kSelected].text;
    if (selected.empty() || selected == kOriginal) return;
    if (!pendingLoad_ && loadSelected(lock) != 0) failLoad();
}

void CD2DEffectLUT::applyProperties() {
    std::unique_lock<std::recursive_mutex> lock(lock_);
    const std::string& selected = CD2DEffect::getProperties()[kSelected].text;
    if (selected.empty() || selected == kOriginal) {
        enabled_ = false;
        return;
    }
    // The flag is cleared whether or not the load worked, so a bad file is not read again on each
    // call; setEnabled(true) starts another attempt.
    if (pendingLoad_ && getDeviceContext() != nullptr) {
        if (loadSelected(lock) != 0) failLoad();
        pendingLoad_ = false;
    }
    if (table_ != nullptr && getEffectObject() != nullptr) getEffectObject()->SetLookupTable(table_);
}

void CD2DEffectLUT::releaseCache() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // current_ points into the cache, so its entry must survive; with no LUT in use the whole
    // cache goes.
    std::erase_if(cache_, [&](const std::unique_ptr<LutFile>& lut) { return lut.get() != current_; });
}

bool CD2DEffectLUT::renderPreview(int32_t width, int32_t height, uint8_t* pixels, const char* itemName) {
    const std::string item = itemName == nullptr ? std::string() : std::string(itemName);
    if (item.empty() || pixels == nullptr || width <= 0 || height <= 0) return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    LoadedImage image;
    if (item != kCustom) {
        if (!isItem(item) && item != kOriginal) return false;
        if (LoadImagePixels(image, resourceFolder_ + "luts/preview/" + item + ".jpg", true, width, height) != 0)
            return false;
        const std::vector<uint8_t> copy = image.CopyPixels();
        if (copy.size() != bytes) return false;
        std::memcpy(pixels, copy.data(), bytes);
        return true;
    }
    std::shared_ptr<const gfx::Lut3D> table;
    {
        // The lock covers the cache search and table building only. The shared pointer keeps the
        // table alive afterwards, so decoding and colouring run without it.
        std::unique_lock<std::recursive_mutex> lock(lock_);
        const std::string key = CD2DEffect::getProperties()[kCustomPath].text;
        if (key.empty()) return false;
        LutFile* lut = cached(key);
        if (lut == nullptr) {
            std::unique_ptr<LutFile> loaded = readLut(key, key, lock);
            if (loaded != nullptr) cache_.push_back(std::move(loaded));
            lut = cached(key);
            if (lut == nullptr) return false;
        }
        if (CreateLookupTable(*lut, table) != 0) return false;
    }
    if (LoadImagePixels(image, resourceFolder_ + "luts/preview/Original.png", true, width, height) != 0) return false;
    // Without table data the pointer stays null and the sample picture is shown uncoloured.
    if (table != nullptr) table->Apply(image.bitmap.View(), image.bitmap.View());
    // The table's output drawn over opaque black.
    gfx::Surface target(width, height);
    gfx::Clear(target.View(), 0xFF000000u);
    gfx::DrawImage(target.View(), gfx::RectF::FromSize(width, height), image.bitmap.View(),
                   gfx::RectF::FromSize(width, height));
    // The output rows are packed, so each goes to its own offset: with a width of 320, row 2
    // starts at byte 2560.
    for (int y = 0; y < height; ++y) std::memcpy(pixels + size_t(y) * size_t(width) * 4, target.Row(y), size_t(width) * 4);
    return true;
}

std::vector<std::string> CD2DEffectLUT::cachedKeys() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<std::string> keys;
    for (const auto& lut : cache_) keys.push_back(lut->name);
    return keys;
}

std::string CD2DEffectLUT::currentKey() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return current_ == nullptr ? std::string() : current_->name;
}

}  // namespace vcapture
