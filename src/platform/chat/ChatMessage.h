#pragma once
// What the chat layer hands to its listeners: errors, messages, bodies and extension attributes.
// Plain values, copied freely between threads.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chat {

// Result of an operation or the reason of a disconnection. code 0 means success.
struct Error {
  enum Code : int {
    kNoError = 0,
    kGeneralError = 1,
    kInvalidUserName = 2,         // empty, or characters a JID node cannot carry
    kInvalidPassword = 3,         // empty password
    kClientNotReady = 4,          // the event loop could not be set up
    kServerNotReachable = 300,    // TCP connect or socket failure; description carries errno
    kServerTimeout = 301,         // no login within the time limit, or no pong within the ping limit
    kStreamError = 302,           // the server ended the stream with a stream error
    kConnectionClosed = 303,      // the server closed the stream without saying why
    kTlsFailed = 304,             // TLS could not be set up (certificate, handshake)
    kAuthenticationFailed = 305,  // the server refused the account; description is its own
  };
  int code = kNoError;
  std::string description;  // UTF-8
};
using ErrorPtr = std::shared_ptr<Error>;

// A named extension attribute of a message. Only text values exist on the wire.
class AttributeValue {
 public:
  explicit AttributeValue(std::string text) : text_(std::move(text)) {}
  const std::string& value() const { return text_; }  // UTF-8, exactly as sent

 private:
  std::string text_;
};
using AttributeValuePtr = std::shared_ptr<AttributeValue>;

class MessageBody {
 public:
  enum Type { kText = 1, kCommand = 6 };
  virtual ~MessageBody() = default;
  virtual Type type() const = 0;
};
using MessageBodyPtr = std::shared_ptr<MessageBody>;

class TextMessageBody : public MessageBody {
 public:
  explicit TextMessageBody(std::string text) : text_(std::move(text)) {}
  Type type() const override { return kText; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class CmdMessageBody : public MessageBody {
 public:
  explicit CmdMessageBody(std::string action) : action_(std::move(action)) {}
  Type type() const override { return kCommand; }
  const std::string& action() const { return action_; }

 private:
  std::string action_;
};

class Message {
 public:
  Message() = default;
  Message(std::string id, std::string from, std::string to, int64_t timestamp, std::vector<MessageBodyPtr> bodies,
          std::map<std::string, AttributeValuePtr> ext, std::optional<int64_t> senderStamp = std::nullopt)
      : id_(std::move(id)),
        from_(std::move(from)),
        to_(std::move(to)),
        timestamp_(timestamp),
        bodies_(std::move(bodies)),
        ext_(std::move(ext)),
        senderStamp_(senderStamp) {}

  const std::string& msgId() const { return id_; }
  const std::string& from() const { return from_; }  // bare JID of the sender
  const std::string& to() const { return to_; }
  // Milliseconds since 1970: the server's delay stamp of an offline delivery, else the time of
  // receipt (see CommandWire.h).
  int64_t timestamp() const { return timestamp_; }
  // The sender's own "ts", when it gave one: information, never used for decisions.
  std::optional<int64_t> senderStamp() const { return senderStamp_; }
  const std::vector<MessageBodyPtr>& bodies() const { return bodies_; }
  const std::map<std::string, AttributeValuePtr>& ext() const { return ext_; }

 private:
  std::string id_;
  std::string from_;
  std::string to_;
  int64_t timestamp_ = 0;
  std::vector<MessageBodyPtr> bodies_;
  std::map<std::string, AttributeValuePtr> ext_;
  std::optional<int64_t> senderStamp_;
};
using MessagePtr = std::shared_ptr<Message>;
using MessageList = std::vector<MessagePtr>;

}  // namespace chat
