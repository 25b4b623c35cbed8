#pragma once
// The cameras the environment check found: real cameras by camera index (the position in the
// list of video capture devices, platform/devices/VideoCaptureDevices.h) and the names of the
// virtual ones. A capture device is real when a device on a physical bus carries its name
// (platform/devices/PresentDevices.h); a software camera (v4l2loopback) has no such twin, goes
// into the virtual list and leaves a gap in the indices. When no present device is known at all
// every capture device counts as real.
//
// One registry per process (Instance), any thread: the map and the list each have their own lock;
// Refresh replaces them, readers get copies.
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace checks {

class CameraDeviceRegistry {
 public:
  static CameraDeviceRegistry& Instance();
  CameraDeviceRegistry() = default;

  // Rebuilds both from root's sysfs; false (and both empty) when no capture device was found.
  bool Refresh(const std::string& root = "/");
  std::map<int, std::string> Cameras() const;
  std::vector<std::string> VirtualCameras() const;

 private:
  mutable std::mutex mapLock_;
  mutable std::mutex listLock_;
  std::map<int, std::string> cameras_;
  std::vector<std::string> virtualCameras_;
};

}  // namespace checks
