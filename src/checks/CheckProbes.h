#pragma once
// What the check runner asks of the machine, one operation per step. SystemProbes is the real
// machine; tests give stand-ins. Every operation runs on the runner's worker thread and blocks;
// stop is set when the run is abandoned, and long probes give up at it.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "checks/ProbeVerdict.h"

namespace checks {

class CheckProbes {
 public:
  virtual ~CheckProbes() = default;

  // A usable adapter and a test address that answers.
  virtual bool NetworkAvailable(const std::atomic<bool>& stop) = 0;
  // The first time server that answers is within 60 s of the system clock.
  virtual bool ClockInSync(const std::atomic<bool>& stop) = 0;
  virtual ProbeVerdict ConflictingSoftware() = 0;
  // The client file presence check.
  virtual ProbeVerdict ClientFiles() = 0;
  virtual bool VirtualMachine() = 0;
  // Whether the exam window's keyboard lock can be taken and held on this desktop (asked right
  // after the delegate switched the keyboard hook on; the hook's passive grabs are its fallback
  // and not part of the answer).
  virtual bool KeyboardLockHolds(const std::atomic<bool>& stop) = 0;
  // Rebuilds the camera registry; then its copies.
  virtual bool RefreshCameras() = 0;
  virtual std::vector<std::string> VirtualCameras() = 0;
  virtual std::map<int, std::string> Cameras() = 0;
  // The camera open test of one camera index (a capture of its own, released afterwards).
  virtual bool CanOpenCamera(int index, const std::atomic<bool>& stop) = 0;
  // More than one monitor is attached.
  virtual bool MultipleMonitors(const std::atomic<bool>& stop) = 0;
  // This desktop session is itself remote (forwarded display, VNC or xrdp server).
  virtual bool RemoteSession() = 0;
};

}  // namespace checks
