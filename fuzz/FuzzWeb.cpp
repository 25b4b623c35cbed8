// The browser side of what pages send: the page API's scheme requests and the cookies a page or
// server leaves in the browser's store, which the cookie hand-over visits into the login list.
#include <QByteArray>
#include <QDateTime>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "browser/CCookieVisitorEx.h"
#include "net/LoginCookies.h"
#include "platform/web/CookieRules.h"
#include "platform/web/PageApiQuery.h"

namespace {

std::vector<std::string> Split(const std::string& input, char separator, size_t most) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < most) {
    const size_t at = input.find(separator, start);
    if (at == std::string::npos) break;
    parts.push_back(input.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(input.substr(start));
  return parts;
}

// What the page script's encodeURIComponent makes of a UTF-8 text.
std::string EncodeComponent(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string("-_.!~*'()").find(static_cast<char>(c)) != std::string::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Valid UTF-8 without NUL (a page's text as the script sends it).
std::string PageText(const std::string& bytes) {
  return QString::fromUtf8(QByteArray::fromStdString(bytes)).remove(QChar(0)).toStdString();
}

}  // namespace

// A request as the engine hands it over ("examclient:api?" and the input), and one the page
// script builds from NUL-separated parts (token, name, arguments): the parts read back are the
// parts sent, and a token names a browser only with this run's nonce.
TAVRO_FUZZ_TARGET(page_api_query) {
  web::PageApiQuery query;
  if (web::ReadPageApiQuery(QUrl::fromEncoded(QByteArray::fromStdString("examclient:api?" + input)), query)) {
    if (query.token.empty() || query.name.empty()) std::abort();
  }
  const std::string nonce = "k3xq9z";
  const int id = web::BrowserIdOfToken(query.token, nonce);
  if (id < 0) std::abort();
  if (id > 0) {
    // Only "<digits>-<nonce>", and the digits are the id.
    const std::string& t = query.token;
    if (t.size() <= nonce.size() + 1 || t.compare(t.size() - nonce.size() - 1, std::string::npos, "-" + nonce) != 0)
      std::abort();
    const std::string digits = t.substr(0, t.size() - nonce.size() - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || std::stoll(digits) != id) std::abort();
  }

  std::vector<std::string> parts = Split(input, '\0', 34);
  for (std::string& p : parts) p = PageText(p);
  if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) return;
  std::string url = "examclient:api?b=" + EncodeComponent(parts[0]) + "&n=" + EncodeComponent(parts[1]);
  for (size_t i = 2; i < parts.size(); ++i) url += "&a=" + EncodeComponent(parts[i]);
  web::PageApiQuery sent;
  if (!web::ReadPageApiQuery(QUrl::fromEncoded(QByteArray::fromStdString(url)), sent)) std::abort();
  if (sent.token != parts[0] || sent.name != parts[1]) std::abort();
  if (sent.args != std::vector<std::string>(parts.begin() + 2, parts.end())) std::abort();
  if (web::BrowserIdOfToken("17-" + nonce, nonce) != 17) std::abort();
}

// The first line is the address the visit is for; every further line one cookie of the store:
// a Set-Cookie value as a page or server wrote it (first byte even), or the engine's fields as
// they came (name, value, domain, path NUL-separated, then a byte of flags).
TAVRO_FUZZ_TARGET(cookie_visitor) {
  const std::vector<std::string> lines = Split(input, '\n', 33);
  const std::string& address = lines[0];
  std::vector<QNetworkCookie> store;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if ((static_cast<unsigned char>(line[0]) & 1) == 0) {
      for (const QNetworkCookie& c : QNetworkCookie::parseCookies(QByteArray::fromStdString(line.substr(1))))
        store.push_back(c);
      continue;
    }
    const std::vector<std::string> f = Split(line.substr(1), '\0', 5);
    QNetworkCookie c(QByteArray::fromStdString(f[0]), QByteArray::fromStdString(f.size() > 1 ? f[1] : ""));
    if (f.size() > 2) c.setDomain(QString::fromStdString(f[2]));
    if (f.size() > 3) c.setPath(QString::fromStdString(f[3]));
    const unsigned flags = f.size() > 4 && !f[4].empty() ? static_cast<unsigned char>(f[4][0]) : 0;
    c.setSecure(flags & 1);
    c.setHttpOnly(flags & 2);
    if (flags & 4) c.setExpirationDate(QDateTime::fromSecsSinceEpoch((flags & 8) ? 4102444800 : 1000));
    store.push_back(c);
  }

  const int64_t now = 1700000000;
  const QUrl url(QString::fromStdString(address));
  const bool secureAddress = url.scheme() == "https";
  std::vector<web::Cookie> found;
  for (const QNetworkCookie& c : store) {
    const web::Cookie cookie = web::CookieFromStore(c);
    if (!web::CookieMatchesUrl(cookie, address, now)) continue;
    if (cookie.hasExpires && cookie.expires <= now) std::abort();
    if (cookie.domain.empty()) std::abort();
    if (cookie.secure && !secureAddress) {
      const QString host = url.host();
      if (host != "localhost" && !host.startsWith("127.") && host != "::1") std::abort();
    }
    found.push_back(cookie);
  }
  if (found.empty()) return;

  // The visit as the manager runs it: the visitor fills the login list, and what the transport
  // sends again is one header line of name=value pairs.
  net::ClearLoginCookies();
  CCookieVisitorEx visitor(nullptr);
  const int total = static_cast<int>(found.size());
  for (int i = 0; i < total; ++i) {
    bool remove = false;
    if (!visitor.Visit(found[i], i, total, remove)) {
      if (i != total - 1) std::abort();
    }
    if (remove) std::abort();
  }
  if (net::LoginCookieList::Instance().Snapshot().size() != found.size()) std::abort();
  std::string header;
  net::BuildCookieHeader(header);
  for (char ch : header)
    if (ch == '\r' || ch == '\n' || ch == '\0') std::abort();
}
