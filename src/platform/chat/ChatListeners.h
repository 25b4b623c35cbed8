#pragma once
// Listener interfaces of the chat layer. Every callback runs on the client's event-loop thread
// (never the GUI thread) and must return quickly: copy what is needed and hand it on. Every
// callback has an empty default. A listener stays registered until it is removed; removal waits
// for a callback into it that is running on another thread, so after removeListener returns the
// listener is called no more and may be destroyed.
#include "platform/chat/ChatMessage.h"

namespace chat {

class ChatManagerListener {
 public:
  virtual ~ChatManagerListener() = default;
  // Messages whose bodies are all text (ordinary chat).
  virtual void onReceiveMessages(const MessageList& /*messages*/) {}
  // Messages with at least one command body; each message holds all of its bodies.
  virtual void onReceiveCmdMessages(const MessageList& /*messages*/) {}
};

class GroupManagerListener {
 public:
  virtual ~GroupManagerListener() = default;
  // A multi-user chat invitation arrived (XEP-0045 mediated invitation).
  virtual void onReceiveInviteFromGroup(const std::string& /*groupId*/, const std::string& /*inviter*/,
                                        const std::string& /*reason*/) {}
};

class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  // Logged in (first login and every reconnection).
  virtual void onConnect() {}
  // The connection was lost; error is never empty. The layer reconnects by itself until
  // logout, except after the server refused the account.
  virtual void onDisconnect(ErrorPtr /*error*/) {}
  // The server answered a keep-alive ping.
  virtual void onPong() {}
};

}  // namespace chat
