#pragma once
// The check runner's probes on this machine, configured from the installation's settings:
//   [checks] net_url_1, net_url_2   the network probe's test addresses (defaults: the root of
//                                   [services] exam_site, then a large public site)
//   [checks] ntp_servers            comma-separated time servers, "host" or "host:port"
//                                   (default: the 24 public servers of ClockProbe.h)
// The desktop layer (keyboard hook, monitors) is used on the GUI thread through the invoker; the
// camera open test may be handed in (the program's camera code); the default opens the camera and
// reads a frame.
#include <functional>
#include <string>

#include "checks/CameraDeviceRegistry.h"
#include "checks/CheckProbes.h"
#include "checks/ClockProbe.h"

namespace desktop {
class Desktop;
}

namespace checks {

class GuiThreadInvoker;

struct SystemProbesConfig {
  std::string root = "/";  // sysfs, DMI and /dev are read under it
  std::string procRoot = "/proc";
  std::wstring exeDir;  // the installation (empty: the program's folder)
  std::string firstUrl, secondUrl;
  std::vector<SntpServer> ntpServers;
  // The camera open test by camera index; empty: OpenCameraAndReadFrame.
  std::function<bool(int index, const std::atomic<bool>& stop)> openCamera;

  // The installation's settings.
  static SystemProbesConfig FromSettings();
};

class SystemProbes : public CheckProbes {
 public:
  // desktop and invoker: the program's, used on the GUI thread; both outlive this object.
  SystemProbes(SystemProbesConfig config, desktop::Desktop& desktop, GuiThreadInvoker& invoker);

  bool NetworkAvailable(const std::atomic<bool>& stop) override;
  bool ClockInSync(const std::atomic<bool>& stop) override;
  ProbeVerdict ConflictingSoftware() override;
  ProbeVerdict ClientFiles() override;
  bool VirtualMachine() override;
  bool KeyboardLockHolds(const std::atomic<bool>& stop) override;
  bool RefreshCameras() override;
  std::vector<std::string> VirtualCameras() override;
  std::map<int, std::string> Cameras() override;
  bool CanOpenCamera(int index, const std::atomic<bool>& stop) override;
  bool MultipleMonitors(const std::atomic<bool>& stop) override;
  bool RemoteSession() override;

 private:
  SystemProbesConfig config_;
  desktop::Desktop& desktop_;
  GuiThreadInvoker& invoker_;
};

// The plain camera open test (platform/devices/CameraOpenTest.h) of one camera index.
bool OpenCameraAndReadFrame(int index, const std::string& root, const std::atomic<bool>& stop);

}  // namespace checks
