#pragma once
// Chromium's profile for one framework start: a fresh folder "web-profile-XXXXXX" in the
// per-user runtime folder, locked (flock on the folder) for as long as its owner lives and
// removed when the owner lets go. Folders whose owner died without removing them (killed
// processes) are unlocked, and the next start sweeps them.
#include <filesystem>
#include <optional>

namespace platform::web {

class ProfileFolder {
public:
    // Sweeps stale profiles in `parent`, then makes and locks a new one; nothing when `parent`
    // is empty or the folder cannot be made.
    static std::optional<ProfileFolder> Create(const std::filesystem::path& parent);
    // Removes every profile folder in `parent` that no living owner locks.
    static void SweepStale(const std::filesystem::path& parent);

    ProfileFolder(ProfileFolder&& other) noexcept;
    ProfileFolder& operator=(ProfileFolder&&) = delete;
    ProfileFolder(const ProfileFolder&) = delete;
    ~ProfileFolder();

    const std::filesystem::path& Path() const { return path_; }

private:
    ProfileFolder(std::filesystem::path path, int lockFd) : path_(std::move(path)), lockFd_(lockFd) {}
    std::filesystem::path path_;
    int lockFd_ = -1;
};

}  // namespace platform::web
