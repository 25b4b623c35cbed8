/*
 * Keeps a list of cookies in step with the engine's store through the store's two signals, and
 * answers visits and name lookups from that list. Writes go the other way: setting and deleting
 * only ask the store, and the list changes when the store signals back. A read straight after a
 * write may therefore still see the old state. Attach must come first, and Detach empties the list
 * before the profile is deleted.
 */
#include "platform/web/CookieManager.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <algorithm>

#include "platform/web/CookieRules.h"
#include "platform/web/Runtime.h"

namespace web {

namespace {

struct Mirror {
  // Becomes null by itself when the store is destroyed, so the null checks below also cover a
  // store that went without Detach.
  QPointer<QWebEngineCookieStore> store;
  std::vector<QNetworkCookie> cookies;  // arrival order (creation order of the store)
};

Mirror& M() {
  static Mirror m;
  return m;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return s;
}

// Value and flags are left out, so a cookie that comes with a new value replaces its old entry.
// Domains compare exactly: ".a.com" and "a.com" are two cookies.
bool SameKey(const QNetworkCookie& a, const QNetworkCookie& b) {
  return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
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
    // Dropping the old entry before appending keeps one entry per key and moves a renewed cookie
    // to the end of the arrival order.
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
  return CookieMatchesUrl(cookie, url, nowSeconds);
}

bool CookieManager::SetCookie(const std::string& url, const Cookie& cookie) {
  QWebEngineCookieStore* store = M().store;
  if (!store) return false;
  QNetworkCookie c(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
  if (!cookie.domain.empty()) c.setDomain(QString::fromStdString(cookie.domain));
  c.setPath(QString::fromStdString(cookie.path.empty() ? "/" : cookie.path));
  c.setSecure(cookie.secure);
  c.setHttpOnly(cookie.httpOnly);
  // A record with an expiry of 0 or less is set without a date, as a session cookie.
  if (cookie.hasExpires && cookie.expires > 0) c.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
  store->setCookie(c, QUrl(QString::fromStdString(url)));
  return true;
}

int CookieManager::DeleteCookies(const std::string& domain, const std::string& name) {
  QWebEngineCookieStore* store = M().store;
  if (!store) return 0;
  std::string wanted = Lower(domain);
  // One leading dot is dropped here and from each stored domain below, so ".Example.com" and
  // "example.com" name the same cookies.
  if (!wanted.empty() && wanted[0] == '.') wanted.erase(0, 1);
  int n = 0;
  // Walks a copy, because a removal signal changes the mirror and would invalidate the loop's
  // iterators.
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
    // Counts deletions asked for; the store carries them out later.
    ++n;
  }
  return n;
}

bool CookieManager::VisitUrlCookies(const std::string& url, bool includeHttpOnly, Visitor visitor) {
  if (!M().store || !visitor) return false;
  int64_t now = QDateTime::currentSecsSinceEpoch();
  std::vector<Cookie> found;
  for (const QNetworkCookie& qc : M().cookies) {
    Cookie c = CookieFromStore(qc);
    if (c.httpOnly && !includeHttpOnly) continue;
    if (Matches(c, url, now)) found.push_back(c);
  }
  // Longer paths first, as a browser orders its Cookie header; arrival order otherwise.
  std::stable_sort(found.begin(), found.end(),
                   [](const Cookie& a, const Cookie& b) { return a.path.size() > b.path.size(); });
  if (found.empty()) return true;
  // The matches are captured by value, so index and total stay steady even when the visitor
  // deletes cookies. With the store as context, the visit is dropped if the store is destroyed
  // first.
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
  for (const QNetworkCookie& c : M().cookies) all.push_back(CookieFromStore(c));
  return all;
}

}  // namespace web
