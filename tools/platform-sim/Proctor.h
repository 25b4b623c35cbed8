#pragma once
// The simulated proctor: an XMPP account of the IM domain that sends command messages (wire form
// in platform/chat/CommandWire.h) to candidates. Used by the simulator's HTTP console, the
// proctor-send tool and the IM tests. Every operation is synchronous and may be called from any
// thread (one at a time is enforced inside). The password is never logged.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/chat/CommandWire.h"

namespace sim {

struct ProctorOptions {
  std::string host = "127.0.0.1";
  int port = 5222;
  std::string domain;  // the IM domain (client setting [im] domain)
  std::string user;    // the proctor's account
  std::string password;
  std::string caFile;  // PEM that signs the server certificate; "" = system CAs
  bool requireTls = true;
  int timeoutMs = 10000;  // limit for connecting and for flushing one message
};

inline constexpr const char* kCaptureAction = "CMD_EXAM_SCREEN_CAPTURE";
inline constexpr const char* kCaptureAttribute = "captureConfig";
inline constexpr const char* kAlertAction = "CMD_APP_ALERT";
inline constexpr const char* kAlertAttribute = "alertData";

class Proctor {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  explicit Proctor(ProctorOptions options);
  ~Proctor();
  Proctor(const Proctor&) = delete;
  Proctor& operator=(const Proctor&) = delete;

  // Logs the proctor in (done by every send when needed). False with error on failure.
  bool Connect(std::string* error);
  void Disconnect();

  // One command to the candidate account (a bare user name gets "@domain"). timestamp: the ts on
  // the wire; nullopt stamps the current time as the proctor's server would.
  bool SendCommand(const std::string& to, const std::string& action, const Attributes& attributes,
                   std::optional<int64_t> timestamp, std::string* error);
  bool SendCapture(const std::string& to, const std::string& captureConfigJson, std::optional<int64_t> timestamp,
                   std::string* error) {
    return SendCommand(to, kCaptureAction, {{kCaptureAttribute, captureConfigJson}}, timestamp, error);
  }
  bool SendAlert(const std::string& to, const std::string& alertJson, std::optional<int64_t> timestamp,
                 std::string* error) {
    return SendCommand(to, kAlertAction, {{kAlertAttribute, alertJson}}, timestamp, error);
  }
  // Any mix of bodies (malformed commands, text messages) for testing receivers.
  bool SendBodies(const std::string& to, const std::vector<chat::wire::OutgoingBody>& bodies, std::string* error);
  // SendCommand, then a ping round trip to the server: the server handles a session's stanzas in
  // order, so an error it bounces for the message (no such account, a stanza too large, a
  // refused recipient) has arrived once the ping is answered. answer: "accepted" or the error's
  // condition and text. False with error when the message could not be sent or the server did not
  // answer the ping in time.
  bool SendCommandConfirmed(const std::string& to, const std::string& action, const Attributes& attributes,
                            std::optional<int64_t> timestamp, std::string* answer, std::string* error);

 private:
  struct State;
  bool ConnectLocked(std::string* error);
  bool SendLocked(const std::string& to, const std::vector<chat::wire::OutgoingBody>& bodies, std::string* error);
  std::string FullJid(const std::string& to) const;

  ProctorOptions options_;
  std::mutex mutex_;
  std::unique_ptr<State> state_;
};

}  // namespace sim
