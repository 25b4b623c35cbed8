#pragma once
// What a sub-frame's page-API request says (layer-internal): "examclient:api?b=TOKEN&n=NAME" with
// one "&a=ARG" per argument, each part as the page script's encodeURIComponent left it. Any page
// the exam window shows may send such a request with parts of its own making. QtCore only, so
// that it is read the same way under test and fuzzing as in the scheme handler.
#include <string>
#include <vector>

class QUrl;

namespace web {

struct PageApiQuery {
  std::string token;              // "b": "<browser id>-<run nonce>"
  std::string name;               // "n": the cef function
  std::vector<std::string> args;  // every "a", in order, UTF-8
};

// The parts of the request's address, decoded. False when the token or the name is missing.
bool ReadPageApiQuery(const QUrl& url, PageApiQuery& query);

// The browser id a token names when its nonce is nonce: a decimal number from 1 to INT_MAX
// followed by "-" and the nonce. 0 otherwise.
int BrowserIdOfToken(const std::string& token, const std::string& nonce);

}  // namespace web
