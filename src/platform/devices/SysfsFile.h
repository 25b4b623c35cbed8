#pragma once
// The first line of a sysfs attribute file, without its line end and trailing blanks; empty when
// the file cannot be read. Any thread.
#include <filesystem>
#include <string>

namespace devices {

std::string ReadSysfsLine(const std::filesystem::path& path);

}  // namespace devices
