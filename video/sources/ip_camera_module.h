#pragma once
// The IP-camera module (libtrelcam.so) as the IP-camera source holds it: loaded for one run of
// the source or one connection test, asked for a camera object, unloaded when released.
#include <string>
#include <vector>

namespace vcapture {

class IAVSource;

class IpCameraModule {
public:
    // The first of the paths that loads; a path without a slash goes through the system's
    // search. Not loaded (loaded() false) when none does or the module lacks "getAVSource".
    explicit IpCameraModule(const std::vector<std::string>& paths);
    ~IpCameraModule();
    IpCameraModule(const IpCameraModule&) = delete;
    IpCameraModule& operator=(const IpCameraModule&) = delete;

    bool loaded() const { return create_ != nullptr; }
    // A new camera object the caller owns, or null.
    IAVSource* createSource() const { return create_ ? create_() : nullptr; }

    // The executable's "libs" folder's copy, then the system's search.
    static std::vector<std::string> DefaultPaths();

private:
    using Create = IAVSource* (*)();
    void* handle_ = nullptr;
    Create create_ = nullptr;
};

}  // namespace vcapture
