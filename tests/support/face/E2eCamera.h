#pragma once
// A recorded camera for the end-to-end runs: the blink clip (a real face that blinks) as the
// camera's picture, and a device tree with one capture camera ("Integrated Camera") for the
// program's camera listing, both written into a folder of the caller's.
#include <string>
#include <vector>

namespace testsupport {

struct E2eCamera {
  // Writes the clip and the tree into folder; throws when the clip cannot be made.
  explicit E2eCamera(const std::string& folder);
  std::string clip;
  std::string tree;  // with a trailing "/"
  // The installation's settings for it ({section, key, value}, as E2eOptions::settings): the
  // clip as the source, the tree as the device root, no pause when the camera opens.
  std::vector<std::vector<std::string>> Settings() const;
};

}  // namespace testsupport
