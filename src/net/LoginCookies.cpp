#include "net/LoginCookies.h"

#include <strings.h>

#include "common/Strings.h"

namespace net {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

bool EqualsNoCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

}  // namespace

LoginCookieList& LoginCookieList::Instance() {
  static LoginCookieList list;
  return list;
}

LoginCookies LoginCookieList::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cookies_;
}

void LoginCookieList::Replace(LoginCookies cookies) {
  std::lock_guard<std::mutex> lock(mutex_);
  cookies_.swap(cookies);
}

void LoginCookieList::Clear() { Replace(LoginCookies()); }

bool LoginCookieList::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cookies_.empty();
}

void ParseSetCookie(const std::string& headerValue, LoginCookies& target) {
  std::string text = common::ReplaceAll(headerValue, "\r\n", ";");
  LoginCookie cookie;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string token = text.substr(pos, end - pos);
    pos = end + 1;
    size_t start = 0;
    while (start < token.size() && IsSpace(token[start])) ++start;
    token.erase(0, start);
    if (token.empty()) continue;

    size_t eq = token.find('=');
    if (eq != std::string::npos) {
      std::string name = TrimBlanks(token.substr(0, eq));
      std::string value = token.substr(eq + 1);
      if (EqualsNoCase(name, "Path")) {
        cookie.path = value;
      } else if (EqualsNoCase(name, "Domain")) {
        cookie.domain = value;
      } else if (EqualsNoCase(name, "Expires")) {
        cookie.expires = value;
        cookie.hasExpires = 1;
      } else if (EqualsNoCase(name, "Max-Age")) {
        cookie.maxAge = value;
      } else if (EqualsNoCase(name, "Size")) {
        cookie.size = value;
      } else if (EqualsNoCase(name, "SameSite")) {
        cookie.sameSite = value;
      } else {
        cookie.name = name;
        cookie.value = value;
      }
    }
    std::string whole = TrimBlanks(token);
    if (EqualsNoCase(whole, "HttpOnly")) cookie.httpOnly = 1;
    if (EqualsNoCase(whole, "Secure")) cookie.secure = 1;
  }
  if (!cookie.name.empty()) target.push_back(std::move(cookie));
}

void CollectSetCookies(const ResponseHeaders& headers, LoginCookies& target) {
  for (const auto& [name, value] : headers) {
    if (name == "Set-Cookie") ParseSetCookie(value, target);
  }
}

void ClearLoginCookies() { LoginCookieList::Instance().Clear(); }

void ReplaceLoginCookies(const ResponseHeaders& headers) {
  LoginCookies fresh;
  CollectSetCookies(headers, fresh);
  LoginCookieList::Instance().Replace(std::move(fresh));
}

namespace {

// A pair that would end the header line or split into other pairs: control characters anywhere,
// ';' anywhere, '=' in the name (the browser's cookie store holds what pages and servers set).
bool SendablePair(const LoginCookie& c) {
  if (c.name.find('=') != std::string::npos) return false;
  for (const std::string* text : {&c.name, &c.value}) {
    for (unsigned char ch : *text)
      if (ch < 0x20 || ch == 0x7f || ch == ';') return false;
  }
  return true;
}

}  // namespace

std::string BuildCookieHeader(const LoginCookies& cookies) {
  std::string out;
  for (const LoginCookie& c : cookies) {
    if (SendablePair(c)) out += c.name + "=" + c.value + ";";
  }
  return out;
}

void BuildCookieHeader(std::string& cookieHeader) {
  cookieHeader = BuildCookieHeader(LoginCookieList::Instance().Snapshot());
}

}  // namespace net
