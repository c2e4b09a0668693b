#pragma once
// Where things live for this user, following the XDG base-directory rules.
#include <filesystem>

namespace platform::sys {

// $XDG_DATA_HOME/Kestrava (default ~/.local/share/Kestrava), created (one level) when missing.
// Empty when neither XDG_DATA_HOME nor HOME is usable.
std::filesystem::path UserDataFolder();
// $XDG_CONFIG_HOME/Kestrava (default ~/.config/Kestrava), created on demand; empty as above.
std::filesystem::path UserConfigFolder();
// The user's Pictures, Videos and Downloads folders from ~/.config/user-dirs.dirs,
// falling back to ~/Pictures, ~/Videos and ~/Downloads. Not created here.
std::filesystem::path PicturesFolder();
std::filesystem::path VideosFolder();
std::filesystem::path DownloadsFolder();
// $XDG_RUNTIME_DIR/kestrava, else /tmp/kestrava-<uid>; created 0700 and refused (empty path)
// when it exists but is a link, not ours, or open to others.
std::filesystem::path RuntimeFolder();
// The running executable's folder (from /proc/self/exe).
std::filesystem::path ExecutableFolder();
std::filesystem::path ExecutablePath();

}  // namespace platform::sys
