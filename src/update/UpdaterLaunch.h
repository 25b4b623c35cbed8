#pragma once
// Hands an accepted update to the separate updater program, TavroWebExamSystemUpdate beside the
// executable (not part of this program: it downloads, replaces the files and starts the client
// again). It is started with posix_spawn, never through a shell, with exactly one argument:
// "name|version|download address|path of the running executable". GUI thread.
#include <string>

namespace update {

// False when the updater is missing or could not be started.
bool LaunchUpdater(const std::wstring& name, const std::wstring& version, const std::wstring& downloadUrl);

// The single argument string handed to the updater.
std::wstring UpdaterArgument(const std::wstring& name, const std::wstring& version, const std::wstring& downloadUrl);

}  // namespace update
