#pragma once
// The abstract picture effect: a named, categorised object with user properties, an enabled
// state and a free-form parameter set. Canvases and layers keep effects in IVideoEffects lists.
#include <cstdint>
#include <string>
#include <vector>

#include "base/collection.h"
#include "base/params.h"
#include "video/compositor/effects/effect_property.h"

namespace vcapture {

// Effect groups.
enum EffectCategory : int32_t {
    kCategoryNone = 0,  // Flip, Mirror
    kCategoryColor = 1,
    kCategoryLut = 2,
    kCategoryUnsharp = 3,
    kCategoryArtistic = 4,
    kCategoryMask = 5,
    kCategoryFrames = 6,
    kCategoryTransitions = 7,
};

class IVideoEffect : public capture::ICollectable<IVideoEffect> {
public:
    // A null name leaves the name empty.
    IVideoEffect(const char* name, std::string idText, int32_t category);
    ~IVideoEffect() override = default;

    // The same object, or names equal character for character (case counts).
    bool isEqual(const IVideoEffect& other) const override;
    // The other's name and a deep copy of its parameter set; nothing else.
    void assign(const IVideoEffect& other) override;

    // Replaces the given set by a deep copy of the effect's parameters.
    virtual void copyParamsTo(capture::IParams& params) const;
    virtual void setParams(const capture::IParams& params);
    // Finds (without regard to case) or creates the parameter of that name and assigns it.
    virtual void setParam(const capture::IParam& param);
    virtual const char* getName() const { return name_.c_str(); }
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual int32_t getCategory() const { return category_; }
    virtual int32_t getPropertyCount() const = 0;
    // The property records themselves: callers read and write them in place.
    virtual std::vector<EffectProperty>& getProperties() = 0;
    virtual const std::vector<EffectProperty>& getProperties() const = 0;
    // Draws a gallery preview of the item into a BGRA buffer of width x height.
    virtual bool renderPreview(int32_t width, int32_t height, uint8_t* pixels, const char* itemName) = 0;
    virtual void releaseCache() = 0;

    // The effect's fixed identifier (a GUID in braces for most effects; may be empty).
    const std::string& getIdText() const { return idText_; }

private:
    std::string name_;
    std::string idText_;
    capture::IParams params_;
    int32_t category_;
};

}  // namespace vcapture
