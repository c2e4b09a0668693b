#pragma once
// One audio input device as the device list shows it, and the list itself.
#include <string>

#include "base/collection.h"
#include "base/params.h"

namespace acapture {

class IAudioInput : public capture::ICollectable<IAudioInput> {
public:
    // Capability records of a device; the device list leaves them empty.
    class CCapabilities : public capture::ICollection<capture::IParams> {};

    IAudioInput() = default;
    IAudioInput(std::string name, std::string displayName, std::string id)
        : name_(std::move(name)), displayName_(std::move(displayName)), id_(std::move(id)) {}

    // The same object; else equal ids when this entry has an id, otherwise equal names.
    bool isEqual(const IAudioInput& other) const override;
    void assign(const IAudioInput& other) override;

    const std::string& getName() const { return name_; }
    const std::string& getDisplayName() const { return displayName_; }
    const std::string& getId() const { return id_; }
    CCapabilities& getCapabilities() { return capabilities_; }

private:
    CCapabilities capabilities_;
    std::string name_;
    std::string displayName_;
    std::string id_;
};

class IAudioInputs : public capture::ICollection<IAudioInput> {};

}  // namespace acapture
