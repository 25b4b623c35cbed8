#pragma once
// Configuration of one chat client. Made by ChatConfigs::Create, adjusted by the owner, then
// handed to ChatClient::create, which copies it; later changes have no effect on that client.
#include <memory>
#include <string>
#include <vector>

namespace chat {

struct ChatConfigs {
  // nullptr when a path is empty or appKey is not a usable XMPP domain (letters, digits, "-",
  // "." only, no empty label).
  static std::shared_ptr<ChatConfigs> Create(const std::string& resourcePath, const std::string& workPath,
                                             const std::string& appKey, int deviceId);

  // Log verbosity of the layer's own log (workPath + "/chat.log"): 0 everything including the
  // stream (authentication data hidden), 1 connection events and warnings, 2 errors only.
  void setLogLevel(int level) { logLevel = level < 0 ? 0 : level > 2 ? 2 : level; }

  std::string resourcePath;  // UTF-8 folder; the layer creates it when missing
  std::string workPath;      // UTF-8 folder holding the layer's log
  std::string appKey;        // the XMPP domain the accounts live in
  int deviceId = 0;
  int logLevel = 2;

  std::string host = "127.0.0.1";  // server to connect to (no DNS SRV lookup)
  int port = 5222;
  std::string resource = "exam";  // XMPP resource of this client
  bool requireTls = true;         // refuse to authenticate without TLS
  std::string caFile;             // PEM bundle that signs the server certificate; "" = system CAs
  int loginTimeoutMs = 15000;     // limit for one connection attempt up to being logged in
  int pingIntervalMs = 30000;     // XEP-0199 ping after this much quiet time
  int pingTimeoutMs = 10000;      // no pong within this: the connection counts as lost
  int reconnectMinMs = 1000;      // first back-off; doubles per failed attempt ...
  int reconnectMaxMs = 30000;     // ... up to this
  // Bare JIDs whose command messages are accepted; empty: any account of appKey's domain.
  // Messages from other domains are never delivered.
  std::vector<std::string> commandSenders;
};
using ChatConfigsPtr = std::shared_ptr<ChatConfigs>;

}  // namespace chat
