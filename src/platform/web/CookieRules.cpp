/*
 * Decides from a cookie's record and an address alone whether the cookie would be sent. The
 * domain, path, Secure and expiry tests run in that order, and the first to fail ends the check.
 */
#include "platform/web/CookieRules.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QUrl>
#include <algorithm>

namespace web {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return s;
}

bool IsLoopback(const QString& host) {
  if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
  QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}

// Only the cookie's domain is lowered here; host must come in lower case, as CookieMatchesUrl
// passes it.
bool DomainMatches(std::string cookieDomain, const std::string& host) {
  cookieDomain = Lower(cookieDomain);
  if (cookieDomain.empty()) return false;
  if (cookieDomain[0] != '.') return cookieDomain == host;  // host-only
  std::string bare = cookieDomain.substr(1);
  if (host == bare) return true;
  // ".a.com" accepts "x.a.com", whose last six characters equal it. The dot is part of the
  // comparison, so "xa.com" is kept out.
  return host.size() > cookieDomain.size() &&
         host.compare(host.size() - cookieDomain.size(), cookieDomain.size(), cookieDomain) == 0;
}

bool PathMatches(const std::string& path, const std::string& requestPath) {
  // Built, not assigned: GCC 12 reports a false -Wrestrict for assigning "/" here.
  const std::string cookiePath = path.empty() ? std::string(1, '/') : path;
  if (requestPath == cookiePath) return true;
  if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  // "/exam" accepts "/exam/1" but not "/examine"; a cookie path that ends in "/" already stops at
  // a boundary.
  return cookiePath.back() == '/' || (requestPath.size() > cookiePath.size() && requestPath[cookiePath.size()] == '/');
}

}  // namespace

Cookie CookieFromStore(const QNetworkCookie& c) {
  Cookie r;
  r.name = c.name().toStdString();
  r.value = c.value().toStdString();
  r.domain = c.domain().toStdString();
  r.path = c.path().toStdString();
  r.secure = c.isSecure();
  r.httpOnly = c.isHttpOnly();
  r.hasExpires = !c.isSessionCookie();
  // A session cookie has no valid date to convert, so expires means something only while
  // hasExpires is true.
  if (r.hasExpires) r.expires = c.expirationDate().toSecsSinceEpoch();
  return r;
}

bool CookieMatchesUrl(const Cookie& cookie, const std::string& url, int64_t nowSeconds) {
  QUrl u(QString::fromStdString(url));
  if (!u.isValid() || u.host().isEmpty()) return false;
  std::string host = Lower(u.host().toStdString());
  if (!DomainMatches(cookie.domain, host)) return false;
  std::string path = u.path().isEmpty() ? "/" : u.path().toStdString();
  if (!PathMatches(cookie.path, path)) return false;
  bool secureUrl = u.scheme().compare("https", Qt::CaseInsensitive) == 0 || IsLoopback(u.host());
  if (cookie.secure && !secureUrl) return false;
  // The expiry second itself counts as expired: a cookie with expires 100 is no longer sent at
  // 100.
  if (cookie.hasExpires && cookie.expires <= nowSeconds) return false;
  return true;
}

}  // namespace web
