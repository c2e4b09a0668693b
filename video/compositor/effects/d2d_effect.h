#pragma once
// Base of the effects that run on a platform effect object (the built-in Direct2D effects of
// the original design, here the CPU raster's kernels of platform::gfx). The effect kind stands
// where the Direct2D class id stood.
#include <memory>

#include "platform/gfx/device_context.h"
#include "platform/gfx/effect.h"
#include "video/compositor/effects/video_effect.h"

namespace vcapture {

class CD2DEffect : public IVideoEffect {
public:
    CD2DEffect(const char* name, platform::gfx::EffectKind kind, std::string idText, int32_t category);
    ~CD2DEffect() override;

    void setEnabled(bool enabled) override { enabled_ = enabled; }
    // Without properties: the flag. With properties: some value differs from its default (the
    // flag plays no part).
    bool isEnabled() const override;
    int32_t getPropertyCount() const override { return int32_t(properties_.size()); }
    std::vector<EffectProperty>& getProperties() override { return properties_; }
    const std::vector<EffectProperty>& getProperties() const override { return properties_; }
    bool renderPreview(int32_t, int32_t, uint8_t*, const char*) override { return false; }
    void releaseCache() override {}

    // Writes the current property values into the effect object; nothing without one.
    virtual void applyProperties() = 0;

    platform::gfx::EffectKind getEffectKind() const { return kind_; }
    // Called once by the canvas that owns the effect: keeps its device context and creates the
    // effect object there. The context must outlive the effect.
    void createEffectObject(platform::gfx::DeviceContext* deviceContext);
    platform::gfx::Effect* getEffectObject() const { return effect_.get(); }
    platform::gfx::DeviceContext* getDeviceContext() const { return deviceContext_; }

protected:
    void addProperty(EffectProperty property) { properties_.push_back(std::move(property)); }
    // Property i's value as a float, for the value-to-property conversions.
    float valueOf(size_t i) const { return float(properties_[i].value); }
    // True when some property differs from its default: the rule for effects with properties.
    bool anyValueChanged() const;
    bool enabledFlag() const { return enabled_; }

private:
    std::vector<EffectProperty> properties_;
    bool enabled_ = false;
    platform::gfx::EffectKind kind_;
    std::unique_ptr<platform::gfx::Effect> effect_;
    platform::gfx::DeviceContext* deviceContext_ = nullptr;
};

}  // namespace vcapture
