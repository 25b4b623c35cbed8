#pragma once
// The browser's cookie store with the operations the cookie hand-over needs: set a cookie for an
// address, delete by domain and name, visit the cookies an address would be sent (HttpOnly ones
// included).
//
// Qt WebEngine's store has no per-address visit, so the manager keeps a mirror of the store,
// filled from its cookieAdded / cookieRemoved signals from the moment the profile exists (the
// profile keeps cookies in memory only, so the mirror is complete). A visit matches domain, path,
// secure flag and expiry as a browser does when it sends cookies; loopback addresses count as
// secure, as the engine stores Secure cookies for them. GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "platform/web/WebRecords.h"

class QWebEngineCookieStore;

namespace web {

class CookieManager {
 public:
  // The global manager; null while the runtime has no profile (the operations then do nothing).
  static CookieManager* Global();

  // Asks the store to set cookie for url (asynchronous; refused cookies are not reported).
  bool SetCookie(const std::string& url, const Cookie& cookie);
  // Deletes every cookie called name whose domain is domain (with or without the leading dot,
  // host-only or not); an empty domain deletes that name everywhere. Returns how many.
  int DeleteCookies(const std::string& domain, const std::string& name);

  // count: 0-based index, total: number of matches. Answer false to stop; set deleteCookie to
  // delete the cookie just visited.
  using Visitor = std::function<bool(const Cookie& cookie, int count, int total, bool& deleteCookie)>;
  // Calls visitor for each cookie the address would be sent, from the event loop. Without any
  // such cookie visitor is never called. False when there is no store.
  bool VisitUrlCookies(const std::string& url, bool includeHttpOnly, Visitor visitor);
  // Every cookie of the mirror (tests).
  std::vector<Cookie> AllCookies() const;

  // Layer-internal (the profile's creation and end).
  static void Attach(QWebEngineCookieStore* store);
  static void Detach();

  // The matching rule of a visit, for one cookie (any thread).
  static bool Matches(const Cookie& cookie, const std::string& url, int64_t nowSeconds);

 private:
  CookieManager() = default;
};

}  // namespace web
