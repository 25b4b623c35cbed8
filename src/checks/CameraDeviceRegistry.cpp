/*
 * Sorts the video capture devices into real and virtual cameras by comparing their names with
 * those of the present devices. The scan works on local containers and takes a lock only to clear
 * or replace a member, so readers do not wait for the device listing. The two locks are never held
 * together, so a reader can see one container already filled and the other still empty.
 */
#include "checks/CameraDeviceRegistry.h"

#include <algorithm>

#include "platform/devices/PresentDevices.h"
#include "platform/devices/VideoCaptureDevices.h"

namespace checks {

CameraDeviceRegistry& CameraDeviceRegistry::Instance() {
  static CameraDeviceRegistry registry;
  return registry;
}

bool CameraDeviceRegistry::Refresh(const std::string& root) {
  {
    std::lock_guard<std::mutex> lock(mapLock_);
    cameras_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(listLock_);
    virtualCameras_.clear();
  }
  const std::vector<std::string> captures = devices::ListVideoCaptureDeviceNames(root);
  // Both members were cleared above, so a failed refresh leaves no cameras from an earlier one.
  if (captures.empty()) return false;
  const std::vector<std::string> present = devices::ListPresentDeviceNames(root);
  std::map<int, std::string> cameras;
  std::vector<std::string> virtualCameras;
  for (size_t i = 0; i < captures.size(); ++i) {
    const bool real = present.empty() || std::any_of(present.begin(), present.end(), [&](const std::string& p) {
                        return devices::NamesSameDevice(captures[i], p);
                      });
    // The key is the position among all capture devices: if the second of three has no twin, the
    // map holds 0 and 2.
    if (real) cameras[static_cast<int>(i)] = captures[i];
    else virtualCameras.push_back(captures[i]);
  }
  {
    std::lock_guard<std::mutex> lock(mapLock_);
    cameras_ = std::move(cameras);
  }
  {
    std::lock_guard<std::mutex> lock(listLock_);
    virtualCameras_ = std::move(virtualCameras);
  }
  return true;
}

std::map<int, std::string> CameraDeviceRegistry::Cameras() const {
  std::lock_guard<std::mutex> lock(mapLock_);
  return cameras_;
}

std::vector<std::string> CameraDeviceRegistry::VirtualCameras() const {
  std::lock_guard<std::mutex> lock(listLock_);
  return virtualCameras_;
}

}  // namespace checks
