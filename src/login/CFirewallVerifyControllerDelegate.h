#pragma once
// What a verification controller reports, implemented by the coordinator. Called on the
// controller's worker threads; the coordinator posts to the window registered for the key.
#include <string>

namespace login {

class CFirewallVerifyControllerDelegate {
 public:
  // Slot 0: the code picture for the key is at path.
  virtual void OnVerifyImage(int key, std::wstring path) = 0;
  // Slot 1: the submitted code was accepted (passed) or not (message: the service's text).
  virtual void OnVerifyResult(int key, bool passed, std::wstring message) = 0;

 protected:
  ~CFirewallVerifyControllerDelegate() = default;
};

}  // namespace login
