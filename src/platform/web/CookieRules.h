#pragma once
// The cookie hand-over's reading of the browser's cookies (layer-internal): a stored cookie as the
// layer's record, and whether an address would be sent it. Any page or server the browser meets
// may have set those cookies. QtCore and QtNetwork only, so that it is read the same way under
// test and fuzzing as in the cookie manager. Any thread.
#include <cstdint>
#include <string>

#include "platform/web/WebRecords.h"

class QNetworkCookie;

namespace web {

// The record of a cookie of the store (expiry in seconds since 1970).
Cookie CookieFromStore(const QNetworkCookie& cookie);

// Whether a browser sends cookie to url at nowSeconds: domain (host-only or the domain and its
// subdomains), path prefix at a "/" boundary, Secure only to https or loopback, not expired.
bool CookieMatchesUrl(const Cookie& cookie, const std::string& url, int64_t nowSeconds);

}  // namespace web
