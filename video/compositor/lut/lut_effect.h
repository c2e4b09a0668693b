#pragma once
// "LUT": colours the composed scene through a 3D look-up table picked from the resource
// folder's "luts" images ("Original" = none) or a Cube file of the user's ("custom").
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/lut3d.h"
#include "video/compositor/effects/d2d_effect.h"
#include "video/compositor/lut/lut_file.h"

namespace vcapture {

// Builds the raster table of a loaded LUT. 0 on success (a LUT without table data leaves
// `table` as it is); 0x80070216 when the grid's strides overflow; 0x80004005 when the grid
// cannot be used.
uint32_t CreateLookupTable(const LutFile& lut, std::shared_ptr<const platform::gfx::Lut3D>& table);

class CD2DEffectLUT : public CD2DEffect {
public:
    // The resource folder of GetResourceFolder.
    CD2DEffectLUT();
    // A given resource folder ("" = unknown), ending with "/".
    explicit CD2DEffectLUT(std::string resourceFolder);
    ~CD2DEffectLUT() override;

    void setEnabled(bool on) override;
    bool isEnabled() const override;
    std::vector<EffectProperty>& getProperties() override;
    const std::vector<EffectProperty>& getProperties() const override;
    bool renderPreview(int32_t width, int32_t height, uint8_t* pixels, const char* itemName) override;
    void releaseCache() override;
    void applyProperties() override;

    // For tests and diagnostics: the cached LUTs' keys, and the key of the LUT in use.
    std::vector<std::string> cachedKeys() const;
    std::string currentKey() const;

private:
    struct Resolved {
        std::string path;
        std::string key;
    };
    // Lists the folder again; answers the new item names.
    std::vector<std::string> refreshItems() const;
    bool isItem(const std::string& name) const;
    Resolved resolveSelected() const;
    // Loads (or takes from the cache) the selected LUT and builds its table; the file is read
    // without holding the lock.
    uint32_t loadSelected(std::unique_lock<std::recursive_mutex>& lock);
    // Reads a LUT file outside the lock under the canvas loading mark; null on failure.
    std::unique_ptr<LutFile> readLut(const std::string& path, const std::string& key,
                                     std::unique_lock<std::recursive_mutex>& lock);
    LutFile* cached(const std::string& key) const;
    void failLoad();

    const std::string resourceFolder_;
    mutable std::recursive_mutex lock_;
    LutFile* current_ = nullptr;
    std::vector<std::unique_ptr<LutFile>> cache_;
    bool pendingLoad_ = false;
    bool enabled_ = false;
    std::shared_ptr<const platform::gfx::Lut3D> table_;
    mutable std::vector<std::string> itemNames_;  // under the lock
};

}  // namespace vcapture
