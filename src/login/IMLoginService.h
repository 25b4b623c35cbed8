#pragma once
// The IM login the login flows end with (the IM client of the proctor channel), as the login
// controller needs it: an account in, success or an error text out. The process's IM client
// (im::CEMClientManage) implements it; the login area knows nothing else of IM.
//
// Threads: Login on the controller's worker threads, Logout on the GUI thread.
#include <string>

namespace login {

class IMLoginService {
 public:
  // Logs the account in on the current IM client; false with the error in the locale's narrow
  // encoding. Blocks until the server answered or the login time ran out.
  virtual bool Login(const std::string& userName, const std::string& password, std::string& error) = 0;
  // Logs the current IM client out, if there is one.
  virtual void Logout() = 0;

 protected:
  ~IMLoginService() = default;
};

}  // namespace login
