#pragma once
// The program's folders: the per-user data folder (writable), the resource and library folders
// beside the executable (read-only), and the default output folders.
#include <filesystem>
#include <string>

// $XDG_DATA_HOME/Kestrava, created when missing; no trailing "/". Empty when it cannot be found.
// Computed on every call.
std::string GetUserDataFolder();

// The executable's folder + "res/", else the development tree's "res/" (two levels up); ends
// with "/". Found once and kept; while neither exists, logs "ERROR: Can't locate resource folder"
// and returns an empty text, trying again on the next call.
std::string GetResourceFolder();

// The executable's folder + "libs/", else the development tree's "libs/"; kept and logged the
// same way ("ERROR: Can't locate libs folder").
std::string GetLibsFolder();

// Where snapshots and recordings go unless the options name other folders: the user's Pictures
// and Videos folders + "/Kestrava", without a trailing "/". Not created here.
std::string DefaultSnapshotFolder();
std::string DefaultRecordingFolder();

// Creates an output folder (with its parents) when it is missing, so that the first snapshot or
// recording written into it is not lost. A failure is logged once per folder for the life of the
// process: "Failed to create folder \"%s\", error 0x%08X". An empty text names no folder and
// is left alone. True when the folder exists afterwards.
bool CreateOutputFolder(const std::string& folder);

// The first existing folder of exeFolder/primary and exeFolder/development, normalised and with a
// trailing "/"; empty when neither exists.
std::string LocateFolder(const std::filesystem::path& exeFolder, const char* primary, const char* development);
