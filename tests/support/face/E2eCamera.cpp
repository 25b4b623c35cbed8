/*
 * Writes the blink clip and a one-camera device tree, then hands out their paths as settings rows
 * for an end-to-end run.
 */
#include "support/face/E2eCamera.h"

#include <filesystem>

#include "support/TestSupport.h"
#include "support/face/FaceScenes.h"

namespace testsupport {

E2eCamera::E2eCamera(const std::string& folder) : clip(WriteBlinkClip(folder)), tree(folder + "/devices/") {
  std::filesystem::create_directories(tree + "sys/class/video4linux/video0");
  std::filesystem::create_directories(tree + "run/udev/data");
  WriteFile(tree + "sys/class/video4linux/video0/name", "Integrated Camera\n");
  WriteFile(tree + "sys/class/video4linux/video0/dev", "81:0\n");
  // The file name carries the number written to dev, 81:0, which ties this udev record to video0.
  WriteFile(tree + "run/udev/data/c81:0", "E:ID_V4L_CAPABILITIES=:capture:\n");
}

std::vector<std::vector<std::string>> E2eCamera::Settings() const {
  return {{"camera", "source", clip},
          {"camera", "devices_root", tree},
          {"camera", "open_pause_ms", "0"},
          {"camera", "source_loop", "1"}};
}

}  // namespace testsupport
