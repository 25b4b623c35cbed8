#include "platform/web/PageApiQuery.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <climits>

namespace web {

bool ReadPageApiQuery(const QUrl& url, PageApiQuery& query) {
  query = PageApiQuery();
  // Decoded here, not by QUrlQuery: its decoder turns the Unicode noncharacters (U+FFFE, U+FDD0,
  // ...) a text may hold into replacement characters. Invalid UTF-8 still becomes U+FFFD, so a
  // part is always valid UTF-8. The first "b" and "n" count, as a query reader takes them.
  bool haveToken = false, haveName = false;
  for (const QByteArray& pair : url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
    const qsizetype eq = pair.indexOf('=');
    const QByteArray key = QByteArray::fromPercentEncoding(eq < 0 ? pair : pair.left(eq));
    const std::string value =
        eq < 0 ? std::string() : QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))).toStdString();
    if (key == "b" && !haveToken) {
      query.token = value;
      haveToken = true;
    } else if (key == "n" && !haveName) {
      query.name = value;
      haveName = true;
    } else if (key == "a") {
      query.args.push_back(value);
    }
  }
  return !query.token.empty() && !query.name.empty();
}

int BrowserIdOfToken(const std::string& token, const std::string& nonce) {
  const size_t dash = token.find('-');
  if (dash == std::string::npos || dash == 0 || dash > 10 || nonce.empty() ||
      token.compare(dash + 1, std::string::npos, nonce) != 0)
    return 0;
  long long id = 0;
  for (size_t i = 0; i < dash; ++i) {
    if (token[i] < '0' || token[i] > '9') return 0;
    id = id * 10 + (token[i] - '0');
  }
  return id >= 1 && id <= INT_MAX ? static_cast<int>(id) : 0;
}

}  // namespace web
