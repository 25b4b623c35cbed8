#pragma once
// What the coordinator asks of the login subsystem. Implemented by login::CLoginUIController.
#include <string>

class LoginService {
 public:
  virtual ~LoginService() = default;
  // GUI thread. Starts fetching the unit's login address; the answer arrives later on the
  // login delegate. False when nobody can fetch it (the caller reports the failure at once).
  virtual bool RequestUnitLoginUrl(const std::wstring& unitId) = 0;
  // GUI thread. Stops every worker of the login controller (waits as the worker slot does).
  virtual void StopLoginWorkers() = 0;
};
