#pragma once
// The IM client of the exam program, on XMPP (libstrophe). One client is one account session:
// login connects and authenticates, after which the client keeps the connection alive itself
// (XEP-0199 pings, reconnection with back-off) until logout or destruction.
//
// Threads: every public operation may be called from any thread. The client runs one thread of
// its own, the libstrophe event loop; all listener callbacks arrive on it. login blocks the caller
// until the server accepted or refused the account, or the time limit passed.
//
// The password is kept in memory for reconnection only; it is never logged or written anywhere.
#include <memory>
#include <string>

#include "platform/chat/ChatConfigs.h"
#include "platform/chat/ChatListeners.h"

namespace chat {

class ChatClient;

class ChatManager {
 public:
  void addListener(ChatManagerListener* listener);
  void removeListener(ChatManagerListener* listener);

 private:
  friend class ChatClient;
  explicit ChatManager(ChatClient& client) : client_(client) {}
  ChatClient& client_;
};

class GroupManager {
 public:
  void addListener(GroupManagerListener* listener);
  void removeListener(GroupManagerListener* listener);

 private:
  friend class ChatClient;
  explicit GroupManager(ChatClient& client) : client_(client) {}
  ChatClient& client_;
};

class ChatClient {
 public:
  // nullptr when configs is empty, the data folder cannot be created or the event loop cannot be
  // set up.
  static std::shared_ptr<ChatClient> create(const ChatConfigsPtr& configs);
  ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // Logs userName@appKey in. Result code 0 on success; otherwise the reason (the server's own
  // description when it refused the account). nullptr only when logout or destruction cut the
  // login short before any answer existed. A login while logged in ends the old session first.
  ErrorPtr login(const std::string& userName, const std::string& password);
  // Ends the session (stream closed politely) and stops reconnecting. Harmless when logged out.
  void logout();
  bool isLoggedIn() const;

  ChatManager& getChatManager() { return chatManager_; }
  GroupManager& getGroupManager() { return groupManager_; }
  void addConnectionListener(ConnectionListener* listener);
  void removeConnectionListener(ConnectionListener* listener);

  struct Impl;

 private:
  friend class ChatManager;
  friend class GroupManager;
  ChatClient();
  std::unique_ptr<Impl> impl_;
  ChatManager chatManager_{*this};
  GroupManager groupManager_{*this};
};
using ChatClientPtr = std::shared_ptr<ChatClient>;

}  // namespace chat
