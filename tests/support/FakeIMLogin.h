#pragma once
// The login controller's IM login for coordinator tests: answers from a field and counts the
// calls. Any thread.
#include <atomic>
#include <string>

#include "login/IMLoginService.h"

namespace testsupport {

class FakeIMLogin : public login::IMLoginService {
 public:
  virtual ~FakeIMLogin() = default;
  bool Login(const std::string&, const std::string&, std::string& error) override {
    ++logins;
    if (!accept) error = "IM login refused";
    return accept;
  }
  void Logout() override { ++logouts; }
  std::atomic<bool> accept{true};
  std::atomic<int> logins{0};
  std::atomic<int> logouts{0};
};

}  // namespace testsupport
