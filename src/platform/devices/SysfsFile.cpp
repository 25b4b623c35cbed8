/*
 * Strips all trailing whitespace, so a blank first line gives the same empty result as an
 * unreadable file.
 */
#include "platform/devices/SysfsFile.h"

#include <cctype>
#include <fstream>

namespace devices {

std::string ReadSysfsLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

}  // namespace devices
