#pragma once
// The cookies of the latest successful login, kept as records for the two consumers that need them
// as data: the embedded browser and the IM-account request (Cookie header). Never persisted.
//
// The process-wide list is replaced as a whole (copy-on-replace under a mutex): a login builds its
// new list aside and swaps it in, so a reader on another thread sees either the old or the new
// list, never a half-filled one.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "net/CurlInterface.h"

namespace net {

struct LoginCookie {
  int32_t hasExpires = 0;
  int32_t httpOnly = 0;
  int32_t secure = 0;
  std::string name;
  std::string value;
  std::string domain;
  std::string path;
  std::string maxAge;
  std::string size;
  std::string expires;  // as sent, no date parsing
  std::string sameSite;
};

using LoginCookies = std::vector<LoginCookie>;

class LoginCookieList {
 public:
  static LoginCookieList& Instance();

  // A copy of the current list (arrival order, duplicates kept).
  LoginCookies Snapshot() const;
  // Swaps in a complete new list.
  void Replace(LoginCookies cookies);
  void Clear();
  bool Empty() const;

 private:
  LoginCookieList() = default;
  mutable std::mutex mutex_;
  LoginCookies cookies_;
};

// Parses one "Set-Cookie" value and appends the cookie to target when it has a name.
void ParseSetCookie(const std::string& headerValue, LoginCookies& target);
// ParseSetCookie for every header named exactly "Set-Cookie" (case and length as written).
void CollectSetCookies(const ResponseHeaders& headers, LoginCookies& target);
// Empties the process-wide list.
void ClearLoginCookies();
// The process-wide list replaced by the Set-Cookie headers of one login answer.
void ReplaceLoginCookies(const ResponseHeaders& headers);
// "name=value;" for every cookie of the process-wide list, in order; "" for an empty list.
void BuildCookieHeader(std::string& cookieHeader);
// The same for a given list.
std::string BuildCookieHeader(const LoginCookies& cookies);

}  // namespace net
