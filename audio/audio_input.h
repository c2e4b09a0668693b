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
        : m_name(std::move(name)), m_displayName(std::move(displayName)), m_id(std::move(id)) {}

    // The same object; else equal ids when this entry has an id, otherwise equal names.
    bool isEqual(const IAudioInput& other) const override;
    void assign(const IAudioInput& other) override;

    const std::string& getName() const { return m_name; }
    const std::string& getDisplayName() const { return m_displayName; }
    const std::string& getId() const { return m_id; }
    CCapabilities& getCapabilities() { return m_capabilities; }

private:
    CCapabilities m_capabilities;
    std::string m_name;
    std::string m_displayName;
    std::string m_id;
};

class IAudioInputs : public capture::ICollection<IAudioInput> {};

}  // namespace acapture
