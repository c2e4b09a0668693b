#pragma once
// Libraries bound at first use are looked for in the libs folder beside the executable when the
// system's search does not find them.
#include <string>

// Keeps the libs folder for LoadLibraryFromLibs; logs "DLL search path was not updated" when
// there is none.
void SetupDllSearchPath();

// dlopen of the name; when that fails, of the libs folder + name (the bare name without a libs
// folder). Null after logging the loader's message when neither loads.
void* LoadLibraryFromLibs(const std::string& name);
