#include "platform/web/CookieManager.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <algorithm>

#include "platform/web/Runtime.h"

namespace web {

namespace {

struct Mirror {
  QPointer<QWebEngineCookieStore> store;
  std::vector<QNetworkCookie> cookies;  // arrival order (creation order of the store)
};

Mirror& M() {
  static Mirror m;
  return m;
}

bool SameKey(const QNetworkCookie& a, const QNetworkCookie& b) {
  return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}

Cookie ToCookie(const QNetworkCookie& c) {
  Cookie r;
  r.name = c.name().toStdString();
  r.value = c.value().toStdString();
  r.domain = c.domain().toStdString();
  r.path = c.path().toStdString();
  r.secure = c.isSecure();
  r.httpOnly = c.isHttpOnly();
  r.hasExpires = !c.isSessionCookie();
  if (r.hasExpires) r.expires = c.expirationDate().toSecsSinceEpoch();
  return r;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return s;
}

bool IsLoopback(const QString& host) {
  if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
  QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}

bool DomainMatches(std::string cookieDomain, const std::string& host) {
  cookieDomain = Lower(cookieDomain);
  if (cookieDomain.empty()) return false;
  if (cookieDomain[0] != '.') return cookieDomain == host;  // host-only
  std::string bare = cookieDomain.substr(1);
  if (host == bare) return true;
  return host.size() > cookieDomain.size() && host.compare(host.size() - cookieDomain.size(), cookieDomain.size(),
                                                            cookieDomain) == 0;
}

bool PathMatches(const std::string& path, const std::string& requestPath) {
  // Built, not assigned: GCC 12 reports a false -Wrestrict for assigning "/" here.
  const std::string cookiePath = path.empty() ? std::string(1, '/') : path;
  if (requestPath == cookiePath) return true;
  if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  return cookiePath.back() == '/' || (requestPath.size() > cookiePath.size() && requestPath[cookiePath.size()] == '/');
}

}  // namespace

CookieManager* CookieManager::Global() {
  static CookieManager manager;
  Runtime::Profile();  // creates the profile (and attaches the mirror) on first use
  return M().store ? &manager : nullptr;
}

void CookieManager::Attach(QWebEngineCookieStore* store) {
  Mirror& m = M();
  m.cookies.clear();
  m.store = store;
  QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store, [](const QNetworkCookie& c) {
    auto& list = M().cookies;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const QNetworkCookie& o) { return SameKey(o, c); }),
               list.end());
    list.push_back(c);
  });
  QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store, [](const QNetworkCookie& c) {
    auto& list = M().cookies;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const QNetworkCookie& o) { return SameKey(o, c); }),
               list.end());
  });
}

void CookieManager::Detach() {
  M().store = nullptr;
  M().cookies.clear();
}

bool CookieManager::Matches(const Cookie& cookie, const std::string& url, int64_t nowSeconds) {
  QUrl u(QString::fromStdString(url));
  if (!u.isValid() || u.host().isEmpty()) return false;
  std::string host = Lower(u.host().toStdString());
  if (!DomainMatches(cookie.domain, host)) return false;
  std::string path = u.path().isEmpty() ? "/" : u.path().toStdString();
  if (!PathMatches(cookie.path, path)) return false;
  bool secureUrl = u.scheme().compare("https", Qt::CaseInsensitive) == 0 || IsLoopback(u.host());
  if (cookie.secure && !secureUrl) return false;
  if (cookie.hasExpires && cookie.expires <= nowSeconds) return false;
  return true;
}

bool CookieManager::SetCookie(const std::string& url, const Cookie& cookie) {
  QWebEngineCookieStore* store = M().store;
  if (!store) return false;
  QNetworkCookie c(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
  if (!cookie.domain.empty()) c.setDomain(QString::fromStdString(cookie.domain));
  c.setPath(QString::fromStdString(cookie.path.empty() ? "/" : cookie.path));
  c.setSecure(cookie.secure);
  c.setHttpOnly(cookie.httpOnly);
  if (cookie.hasExpires && cookie.expires > 0) c.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
  store->setCookie(c, QUrl(QString::fromStdString(url)));
  return true;
}

int CookieManager::DeleteCookies(const std::string& domain, const std::string& name) {
  QWebEngineCookieStore* store = M().store;
  if (!store) return 0;
  std::string wanted = Lower(domain);
  if (!wanted.empty() && wanted[0] == '.') wanted.erase(0, 1);
  int n = 0;
  for (const QNetworkCookie& c : std::vector<QNetworkCookie>(M().cookies)) {
    if (c.name().toStdString() != name) continue;
    std::string d = Lower(c.domain().toStdString());
    std::string bare = !d.empty() && d[0] == '.' ? d.substr(1) : d;
    if (!wanted.empty() && bare != wanted) continue;
    QUrl origin;
    origin.setScheme(c.isSecure() ? "https" : "http");
    origin.setHost(QString::fromStdString(bare));
    origin.setPath(c.path().isEmpty() ? "/" : c.path());
    store->deleteCookie(c, origin);
    ++n;
  }
  return n;
}

bool CookieManager::VisitUrlCookies(const std::string& url, bool includeHttpOnly, Visitor visitor) {
  if (!M().store || !visitor) return false;
  int64_t now = QDateTime::currentSecsSinceEpoch();
  std::vector<Cookie> found;
  for (const QNetworkCookie& qc : M().cookies) {
    Cookie c = ToCookie(qc);
    if (c.httpOnly && !includeHttpOnly) continue;
    if (Matches(c, url, now)) found.push_back(c);
  }
  // Longer paths first, as a browser orders its Cookie header; arrival order otherwise.
  std::stable_sort(found.begin(), found.end(),
                   [](const Cookie& a, const Cookie& b) { return a.path.size() > b.path.size(); });
  if (found.empty()) return true;
  QTimer::singleShot(0, M().store.data(), [found, visitor] {
    int total = static_cast<int>(found.size());
    for (int i = 0; i < total; ++i) {
      bool del = false;
      bool more = visitor(found[i], i, total, del);
      if (del) CookieManager::Global()->DeleteCookies(found[i].domain, found[i].name);
      if (!more) break;
    }
  });
  return true;
}

std::vector<Cookie> CookieManager::AllCookies() const {
  std::vector<Cookie> all;
  for (const QNetworkCookie& c : M().cookies) all.push_back(ToCookie(c));
  return all;
}

}  // namespace web
