#include "platform/chat/ChatClient.h"

#include <strophe.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/chat/CommandWire.h"

namespace chat {
namespace {

constexpr const char* kPingNamespace = "urn:xmpp:ping";
constexpr const char* kMucUserNamespace = "http://jabber.org/protocol/muc#user";
constexpr int kLoopSliceMs = 20;     // longest wait inside libstrophe before queued work runs
constexpr int kCloseGraceMs = 1000;  // how long a polite stream close may take

using Clock = std::chrono::steady_clock;

int64_t WallMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Characters RFC 7622 forbids in a JID local part, plus blanks and controls.
bool IsValidNode(const std::string& user) {
  if (user.empty() || user.size() > 1023) return false;
  for (unsigned char c : user) {
    if (c <= 0x20 || c == 0x7f || std::strchr("\"&'/:<>@", c)) return false;
  }
  return true;
}

void WipeString(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

void MakeFolder(const std::string& path) {
  std::string partial;
  for (size_t i = 0; i < path.size(); ++i) {
    partial += path[i];
    if (path[i] == '/' && partial.size() > 1) ::mkdir(partial.c_str(), 0755);
  }
  ::mkdir(path.c_str(), 0755);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct LoginWait {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  ErrorPtr result;

  void Finish(ErrorPtr error) {
    std::lock_guard<std::mutex> lock(mutex);
    if (done) return;
    done = true;
    result = std::move(error);
    cv.notify_all();
  }
};

ErrorPtr MakeError(int code, std::string description) {
  auto e = std::make_shared<Error>();
  e->code = code;
  e->description = std::move(description);
  return e;
}

}  // namespace

struct ChatClient::Impl {
  enum class Phase { kIdle, kLoggingIn, kOnline, kReconnectWait, kReconnecting };

  explicit Impl(const ChatConfigs& c) : configs(c) {}

  ChatConfigs configs;
  std::string domain;

  // Layer log.
  std::mutex logMutex;
  std::FILE* logFile = nullptr;

  // Listener lists; held while dispatching so that removal waits for a running callback.
  std::recursive_mutex listenerMutex;
  std::vector<ChatManagerListener*> chatListeners;
  std::vector<GroupManagerListener*> groupListeners;
  std::vector<ConnectionListener*> connectionListeners;

  // Work handed to the loop thread.
  std::mutex queueMutex;
  std::deque<std::function<void()>> queue;
  std::atomic<bool> stopRequested{false};
  std::thread thread;
  std::atomic<bool> loggedIn{false};

  // Loop-thread state (touched by the loop thread only).
  xmpp_log_t strophLog{};
  xmpp_ctx_t* ctx = nullptr;
  xmpp_conn_t* current = nullptr;
  std::vector<std::pair<xmpp_conn_t*, Clock::time_point>> closing;  // polite closes under way
  std::vector<xmpp_conn_t*> released;                               // ended, release after the slice
  Phase phase = Phase::kIdle;
  std::string user;
  std::string password;
  std::shared_ptr<LoginWait> pendingLogin;
  Clock::time_point attemptDeadline;
  Clock::time_point nextPing;
  Clock::time_point reconnectAt;
  int backoffMs = 0;
  std::string pingId;
  std::string presenceAckId;  // the ping that tells the presence was handled (login not done before)
  Clock::time_point pingSentAt;
  uint64_t pingCounter = 0;
  std::string saslFailure;  // raw <failure/> of the current attempt, parsed after it ends
  int socketError = 0;      // errno of a failed connect of the current attempt

  // ---- logging -------------------------------------------------------------------------------

  void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    if (level < configs.logLevel) return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    WriteLogLine(level, "chat", buffer);
  }

  void WriteLogLine(int level, const char* area, const char* text) {
    std::lock_guard<std::mutex> lock(logMutex);
    if (!logFile) return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    static const char* kLevels[] = {"debug", "info", "error"};
    std::fprintf(logFile, "%04d-%02d-%02d %02d:%02d:%02d %s %s: %s\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                 tm.tm_hour, tm.tm_min, tm.tm_sec, kLevels[level], area, text);
    std::fflush(logFile);
  }

  static void StropheLog(void* userdata, xmpp_log_level_t level, const char* area, const char* msg) {
    auto* self = static_cast<Impl*>(userdata);
    if (!msg) return;
    // The server's refusal is kept for the login result before any filtering.
    if (std::strncmp(msg, "RECV: <failure", 14) == 0 && std::strstr(msg, XMPP_NS_SASL)) {
      self->saslFailure = msg + 6;
    }
    // libstrophe reports a failed TCP connect with error 0 to the handler; the errno is only here.
    if (std::strncmp(msg, "connection failed, error ", 25) == 0) self->socketError = std::atoi(msg + 25);
    int ours = level == XMPP_LEVEL_ERROR ? 2 : level == XMPP_LEVEL_DEBUG ? 0 : 1;
    if (ours < self->configs.logLevel) return;
    // Authentication exchanges carry the password (PLAIN) or proofs derived from it.
    if (std::strncmp(msg, "SENT:", 5) == 0 && (std::strstr(msg, XMPP_NS_SASL) || std::strstr(msg, XMPP_NS_AUTH))) {
      self->WriteLogLine(ours, area ? area : "xmpp", "SENT: [authentication data hidden]");
      return;
    }
    self->WriteLogLine(ours, area ? area : "xmpp", msg);
  }

  // ---- the loop ------------------------------------------------------------------------------

  void Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.push_back(std::move(work));
  }

  void Run() {
    // libstrophe writes with plain send(): a server that went away must give EPIPE on this thread,
    // not a SIGPIPE that ends the process. A write-generated SIGPIPE goes to the writing thread, so
    // blocking it here is enough; it stays pending harmlessly.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (true) {
      std::deque<std::function<void()>> work;
      {
        std::lock_guard<std::mutex> lock(queueMutex);
        work.swap(queue);
      }
      for (auto& w : work) w();
      if (stopRequested && !current && closing.empty() && queue.empty()) break;
      Tick();
      xmpp_run_once(ctx, kLoopSliceMs);
      ReleaseEnded();
    }
    ReleaseEnded();
  }

  void MarkEnded(xmpp_conn_t* conn) {
    if (std::find(released.begin(), released.end(), conn) == released.end()) released.push_back(conn);
  }

  void ReleaseEnded() {
    for (xmpp_conn_t* conn : released) {
      closing.erase(std::remove_if(closing.begin(), closing.end(), [&](auto& c) { return c.first == conn; }),
                    closing.end());
      xmpp_conn_release(conn);
    }
    released.clear();
  }

  void Tick() {
    Clock::time_point now = Clock::now();
    for (size_t i = 0; i < closing.size();) {
      if (now >= closing[i].second) {
        xmpp_conn_t* conn = closing[i].first;
        closing.erase(closing.begin() + static_cast<long>(i));
        xmpp_conn_release(conn);  // its handler sees a connection that is no longer current
      } else {
        ++i;
      }
    }
    switch (phase) {
      case Phase::kLoggingIn:
      case Phase::kReconnecting:
        if (current && now >= attemptDeadline) {
          Log(2, "no login within %d ms", configs.loginTimeoutMs);
          Drop(current);
          AttemptEnded(
              MakeError(Error::kServerTimeout, "no login within " + std::to_string(configs.loginTimeoutMs) + " ms"));
        }
        break;
      case Phase::kOnline:
        if (!pingId.empty()) {
          if (now - pingSentAt >= std::chrono::milliseconds(configs.pingTimeoutMs)) {
            Log(2, "no pong within %d ms", configs.pingTimeoutMs);
            Drop(current);
            AttemptEnded(MakeError(Error::kServerTimeout,
                                   "no answer to ping within " + std::to_string(configs.pingTimeoutMs) + " ms"));
          }
        } else if (now >= nextPing) {
          SendPing();
        }
        break;
      case Phase::kReconnectWait:
        if (now >= reconnectAt) {
          phase = Phase::kReconnecting;
          StartAttempt();
        }
        break;
      case Phase::kIdle:
        break;
    }
  }

  // Ends a connection at once (hung server): it is no longer current and is released now.
  void Drop(xmpp_conn_t* conn) {
    if (!conn) return;
    if (conn == current) current = nullptr;
    loggedIn = false;
    xmpp_conn_release(conn);
  }

  // Ends a connection politely: stream close sent, released when the server closed or after a grace.
  void Close(xmpp_conn_t* conn) {
    if (!conn) return;
    if (conn == current) current = nullptr;
    loggedIn = false;
    if (xmpp_conn_is_disconnected(conn)) {
      xmpp_conn_release(conn);
      return;
    }
    closing.emplace_back(conn, Clock::now() + std::chrono::milliseconds(kCloseGraceMs));
    xmpp_disconnect(conn);
  }

  // ---- operations on the loop thread -----------------------------------------------------------

  void DoLogin(std::string userName, std::string pass, std::shared_ptr<LoginWait> wait) {
    EndSession(false);
    user = std::move(userName);
    password = std::move(pass);
    WipeString(pass);
    pendingLogin = std::move(wait);
    phase = Phase::kLoggingIn;
    backoffMs = 0;
    Log(1, "login %s@%s via %s:%d", user.c_str(), domain.c_str(), configs.host.c_str(), configs.port);
    StartAttempt();
  }

  // Back to idle; a login still waiting gets no answer (cut short).
  void EndSession(bool log) {
    if (log && phase != Phase::kIdle) Log(1, "logout");
    Close(current);
    phase = Phase::kIdle;
    pingId.clear();
    WipeString(password);
    user.clear();
    if (pendingLogin) {
      pendingLogin->Finish(nullptr);
      pendingLogin.reset();
    }
  }

  void StartAttempt() {
    saslFailure.clear();
    socketError = 0;
    pingId.clear();
    xmpp_conn_t* conn = xmpp_conn_new(ctx);
    if (!conn) {
      AttemptEnded(MakeError(Error::kGeneralError, "out of memory"));
      return;
    }
    long flags = XMPP_CONN_FLAG_DISABLE_SM;
    if (configs.requireTls) flags |= XMPP_CONN_FLAG_MANDATORY_TLS;
    xmpp_conn_set_flags(conn, flags);
    if (!configs.caFile.empty()) xmpp_conn_set_cafile(conn, configs.caFile.c_str());
    std::string jid = user + "@" + domain + "/" + configs.resource;
    xmpp_conn_set_jid(conn, jid.c_str());
    xmpp_conn_set_pass(conn, password.c_str());
    current = conn;
    attemptDeadline = Clock::now() + std::chrono::milliseconds(configs.loginTimeoutMs);
    int rc = xmpp_connect_client(conn, configs.host.c_str(), static_cast<unsigned short>(configs.port),
                                 &Impl::ConnHandler, this);
    if (rc != XMPP_EOK && current == conn) {
      current = nullptr;
      xmpp_conn_release(conn);
      AttemptEnded(MakeError(Error::kServerNotReachable,
                             "cannot connect to " + configs.host + ":" + std::to_string(configs.port)));
    }
  }

  static void ConnHandler(xmpp_conn_t* conn, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                          void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    if (conn != self->current) {
      // A connection being closed politely: release it after this slice.
      if (event != XMPP_CONN_CONNECT) {
        for (auto& c : self->closing)
          if (c.first == conn) self->MarkEnded(conn);
      }
      return;
    }
    if (event == XMPP_CONN_CONNECT) {
      self->Online(conn);
      return;
    }
    ErrorPtr reason = self->Describe(conn, error, streamError);
    self->current = nullptr;
    self->loggedIn = false;
    self->MarkEnded(conn);
    self->AttemptEnded(reason);
  }

  ErrorPtr Describe(xmpp_conn_t* conn, int error, xmpp_stream_error_t* streamError) {
    if (!saslFailure.empty()) {
      std::string description = "not-authorized";
      if (xmpp_stanza_t* failure = xmpp_stanza_new_from_string(ctx, saslFailure.c_str())) {
        std::string condition;
        std::string text;
        for (xmpp_stanza_t* c = xmpp_stanza_get_children(failure); c; c = xmpp_stanza_get_next(c)) {
          const char* name = xmpp_stanza_is_tag(c) ? xmpp_stanza_get_name(c) : nullptr;
          if (!name) continue;
          if (std::strcmp(name, "text") == 0) {
            if (char* t = xmpp_stanza_get_text(c)) {
              text = t;
              xmpp_free(ctx, t);
            }
          } else if (condition.empty()) {
            condition = name;
          }
        }
        xmpp_stanza_release(failure);
        if (!text.empty()) description = text;
        else if (!condition.empty()) description = condition;
      }
      return MakeError(Error::kAuthenticationFailed, description);
    }
    if (streamError) {
      std::string condition = "undefined-condition";
      if (streamError->stanza) {
        for (xmpp_stanza_t* c = xmpp_stanza_get_children(streamError->stanza); c; c = xmpp_stanza_get_next(c)) {
          const char* name = xmpp_stanza_is_tag(c) ? xmpp_stanza_get_name(c) : nullptr;
          if (name && std::strcmp(name, "text") != 0) {
            condition = name;
            break;
          }
        }
      }
      std::string description = "stream error " + condition;
      if (streamError->text && *streamError->text) description += ": " + std::string(streamError->text);
      return MakeError(Error::kStreamError, description);
    }
    if (error == 0) error = socketError;
    if (error != 0) {
      return MakeError(Error::kServerNotReachable,
                       std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")");
    }
    if (configs.requireTls && !xmpp_conn_is_secured(conn) && phase != Phase::kOnline) {
      return MakeError(Error::kTlsFailed,
                       "TLS could not be set up with " + configs.host + ":" + std::to_string(configs.port));
    }
    return MakeError(Error::kConnectionClosed, "the server closed the connection");
  }

  // The session is bound: messages are handled from now on and the presence goes out. The login
  // counts as done only once the server has answered a ping sent after the presence: it handles a
  // session's stanzas in order, so from then on it delivers messages live. Reported earlier, a
  // command sent right after the login could still go to the offline store and come back with a
  // delay stamp of whole seconds, older than the moment the listener started.
  void Online(xmpp_conn_t* conn) {
    Log(1, "logged in as %s", xmpp_conn_get_bound_jid(conn) ? xmpp_conn_get_bound_jid(conn) : "?");
    xmpp_handler_add(conn, &Impl::MessageHandler, nullptr, "message", nullptr, this);
    xmpp_handler_add(conn, &Impl::IqHandler, nullptr, "iq", nullptr, this);
    xmpp_stanza_t* presence = xmpp_presence_new(ctx);
    if (presence) {
      xmpp_send(conn, presence);
      xmpp_stanza_release(presence);
    }
    presenceAckId = "presence" + std::to_string(++pingCounter);
    if (!SendPingIq(conn, presenceAckId, &Impl::PresenceAckHandler)) {
      presenceAckId.clear();
      Ready();
    }
  }

  // Sends an XEP-0199 ping to the server with the given id, answered to handler; false when the
  // stanza could not be made.
  bool SendPingIq(xmpp_conn_t* conn, const std::string& id, xmpp_handler handler) {
    xmpp_stanza_t* iq = xmpp_iq_new(ctx, "get", id.c_str());
    xmpp_stanza_t* ping = xmpp_stanza_new(ctx);
    if (!iq || !ping) {
      if (iq) xmpp_stanza_release(iq);
      if (ping) xmpp_stanza_release(ping);
      return false;
    }
    xmpp_stanza_set_to(iq, domain.c_str());
    xmpp_stanza_set_name(ping, "ping");
    xmpp_stanza_set_ns(ping, kPingNamespace);
    xmpp_stanza_add_child(iq, ping);
    xmpp_stanza_release(ping);
    xmpp_id_handler_add(conn, handler, id.c_str(), this);
    xmpp_send(conn, iq);
    xmpp_stanza_release(iq);
    return true;
  }

  static int PresenceAckHandler(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    const char* id = xmpp_stanza_get_id(stanza);
    if (conn != self->current || !id || self->presenceAckId != id) return 0;
    // An error answer shows just as well that the presence was handled.
    self->presenceAckId.clear();
    self->Ready();
    return 0;
  }

  void Ready() {
    bool first = phase == Phase::kLoggingIn;
    phase = Phase::kOnline;
    backoffMs = 0;
    pingId.clear();
    nextPing = Clock::now() + std::chrono::milliseconds(configs.pingIntervalMs);
    loggedIn = true;
    if (first && pendingLogin) {
      pendingLogin->Finish(MakeError(Error::kNoError, ""));
      pendingLogin.reset();
    }
    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    auto listeners = connectionListeners;
    for (ConnectionListener* l : listeners)
      if (std::find(connectionListeners.begin(), connectionListeners.end(), l) != connectionListeners.end())
        l->onConnect();
  }

  void AttemptEnded(ErrorPtr reason) {
    Log(2, "connection ended: code %d, %s", reason->code, reason->description.c_str());
    switch (phase) {
      case Phase::kLoggingIn:
        if (pendingLogin) {
          pendingLogin->Finish(reason);
          pendingLogin.reset();
        }
        phase = Phase::kIdle;
        WipeString(password);
        return;
      case Phase::kOnline:
        DispatchDisconnect(reason);
        break;
      case Phase::kReconnecting:
        if (reason->code == Error::kAuthenticationFailed) DispatchDisconnect(reason);
        break;
      default:
        return;
    }
    if (reason->code == Error::kAuthenticationFailed) {
      phase = Phase::kIdle;  // the account is no longer accepted: retrying cannot help
      WipeString(password);
      return;
    }
    backoffMs = backoffMs == 0 ? configs.reconnectMinMs : std::min(backoffMs * 2, configs.reconnectMaxMs);
    phase = Phase::kReconnectWait;
    reconnectAt = Clock::now() + std::chrono::milliseconds(backoffMs);
    Log(1, "reconnecting in %d ms", backoffMs);
  }

  void DispatchDisconnect(const ErrorPtr& reason) {
    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    auto listeners = connectionListeners;
    for (ConnectionListener* l : listeners)
      if (std::find(connectionListeners.begin(), connectionListeners.end(), l) != connectionListeners.end())
        l->onDisconnect(std::make_shared<Error>(*reason));
  }

  void SendPing() {
    if (!current) return;
    pingId = "ping" + std::to_string(++pingCounter);
    pingSentAt = Clock::now();
    if (!SendPingIq(current, pingId, &Impl::PongHandler)) pingId.clear();
  }

  static int PongHandler(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    const char* id = xmpp_stanza_get_id(stanza);
    if (conn != self->current || !id || self->pingId != id) return 0;
    // An error answer proves the server alive just as well.
    self->pingId.clear();
    self->nextPing = Clock::now() + std::chrono::milliseconds(self->configs.pingIntervalMs);
    std::lock_guard<std::recursive_mutex> lock(self->listenerMutex);
    auto listeners = self->connectionListeners;
    for (ConnectionListener* l : listeners)
      if (std::find(self->connectionListeners.begin(), self->connectionListeners.end(), l) !=
          self->connectionListeners.end())
        l->onPong();
    return 0;
  }

  static int IqHandler(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    const char* type = xmpp_stanza_get_type(stanza);
    if (!type || (std::strcmp(type, "get") != 0 && std::strcmp(type, "set") != 0)) return 1;
    xmpp_stanza_t* reply = nullptr;
    if (xmpp_stanza_get_child_by_name_and_ns(stanza, "ping", kPingNamespace)) {
      reply = xmpp_stanza_reply(stanza);
      if (reply) xmpp_stanza_set_type(reply, "result");
    } else {
      reply = xmpp_stanza_reply_error(stanza, "cancel", "service-unavailable", nullptr);
    }
    if (reply) {
      xmpp_send(conn, reply);
      xmpp_stanza_release(reply);
    }
    (void)self;
    return 1;
  }

  bool SenderAccepted(const std::string& from) const {
    std::string bare = wire::BareJid(from);
    std::string senderDomain = bare.substr(bare.find('@') == std::string::npos ? 0 : bare.find('@') + 1);
    if (!bare.empty() && senderDomain != domain) return false;
    return true;
  }

  bool CommandSenderAccepted(const std::string& bare) const {
    if (configs.commandSenders.empty()) return true;
    return std::find(configs.commandSenders.begin(), configs.commandSenders.end(), bare) !=
           configs.commandSenders.end();
  }

  static int MessageHandler(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    if (conn != self->current) return 1;
    const char* type = xmpp_stanza_get_type(stanza);
    if (type && std::strcmp(type, "error") == 0) return 1;
    const char* fromAttr = xmpp_stanza_get_from(stanza);
    std::string from = fromAttr ? fromAttr : "";
    if (!self->SenderAccepted(from)) {
      self->Log(1, "message from another domain dropped: %s", from.c_str());
      return 1;
    }
    // The sender is checked before anything of a command is parsed.
    bool command = wire::HasCommandBody(stanza);
    if (command && !self->CommandSenderAccepted(wire::BareJid(from))) {
      self->Log(1, "command from an unlisted sender dropped: %s", wire::BareJid(from).c_str());
      return 1;
    }
    self->HandleInvite(stanza, from);
    MessagePtr message = wire::ParseMessage(stanza, WallMillis(), self->domain);
    if (!message) return 1;
    self->Log(0, "message %s from %s, %zu bodies", message->msgId().c_str(), message->from().c_str(),
              message->bodies().size());
    MessageList list{message};
    std::lock_guard<std::recursive_mutex> lock(self->listenerMutex);
    auto listeners = self->chatListeners;
    for (ChatManagerListener* l : listeners) {
      if (std::find(self->chatListeners.begin(), self->chatListeners.end(), l) == self->chatListeners.end()) continue;
      if (command) l->onReceiveCmdMessages(list);
      else l->onReceiveMessages(list);
    }
    return 1;
  }

  void HandleInvite(xmpp_stanza_t* stanza, const std::string& from) {
    xmpp_stanza_t* x = xmpp_stanza_get_child_by_name_and_ns(stanza, "x", kMucUserNamespace);
    xmpp_stanza_t* invite = x ? xmpp_stanza_get_child_by_name(x, "invite") : nullptr;
    if (!invite) return;
    const char* inviter = xmpp_stanza_get_attribute(invite, "from");
    std::string reason;
    if (xmpp_stanza_t* r = xmpp_stanza_get_child_by_name(invite, "reason")) {
      if (char* t = xmpp_stanza_get_text(r)) {
        reason = t;
        xmpp_free(ctx, t);
      }
    }
    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    auto listeners = groupListeners;
    for (GroupManagerListener* l : listeners)
      if (std::find(groupListeners.begin(), groupListeners.end(), l) != groupListeners.end())
        l->onReceiveInviteFromGroup(wire::BareJid(from), inviter ? wire::BareJid(inviter) : "", reason);
  }
};

namespace {
template <typename T>
void AddTo(std::recursive_mutex& m, std::vector<T*>& list, T* item) {
  if (!item) return;
  std::lock_guard<std::recursive_mutex> lock(m);
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <typename T>
void RemoveFrom(std::recursive_mutex& m, std::vector<T*>& list, T* item) {
  std::lock_guard<std::recursive_mutex> lock(m);
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
std::once_flag g_stropheInit;
}  // namespace

void ChatManager::addListener(ChatManagerListener* l) {
  AddTo(client_.impl_->listenerMutex, client_.impl_->chatListeners, l);
}
void ChatManager::removeListener(ChatManagerListener* l) {
  RemoveFrom(client_.impl_->listenerMutex, client_.impl_->chatListeners, l);
}
void GroupManager::addListener(GroupManagerListener* l) {
  AddTo(client_.impl_->listenerMutex, client_.impl_->groupListeners, l);
}
void GroupManager::removeListener(GroupManagerListener* l) {
  RemoveFrom(client_.impl_->listenerMutex, client_.impl_->groupListeners, l);
}
void ChatClient::addConnectionListener(ConnectionListener* l) {
  AddTo(impl_->listenerMutex, impl_->connectionListeners, l);
}
void ChatClient::removeConnectionListener(ConnectionListener* l) {
  RemoveFrom(impl_->listenerMutex, impl_->connectionListeners, l);
}

ChatClient::ChatClient() = default;

std::shared_ptr<ChatClient> ChatClient::create(const ChatConfigsPtr& configs) {
  if (!configs) return nullptr;
  MakeFolder(configs->resourcePath);
  MakeFolder(configs->workPath);
  if (!IsFolder(configs->resourcePath) || !IsFolder(configs->workPath)) return nullptr;
  std::call_once(g_stropheInit, [] { xmpp_initialize(); });

  std::shared_ptr<ChatClient> client(new ChatClient());
  auto impl = std::make_unique<Impl>(*configs);
  impl->domain = configs->appKey;
  impl->logFile = std::fopen((configs->workPath + "/chat.log").c_str(), "a");
  impl->strophLog.handler = &Impl::StropheLog;
  impl->strophLog.userdata = impl.get();
  impl->ctx = xmpp_ctx_new(nullptr, &impl->strophLog);
  if (!impl->ctx) {
    if (impl->logFile) std::fclose(impl->logFile);
    return nullptr;
  }
  Impl* raw = impl.get();
  client->impl_ = std::move(impl);
  raw->thread = std::thread([raw] { raw->Run(); });
  return client;
}

ChatClient::~ChatClient() {
  if (!impl_) return;
  impl_->Post([impl = impl_.get()] { impl->EndSession(true); });
  impl_->stopRequested = true;
  if (impl_->thread.joinable()) impl_->thread.join();
  xmpp_ctx_free(impl_->ctx);
  if (impl_->logFile) std::fclose(impl_->logFile);
}

ErrorPtr ChatClient::login(const std::string& userName, const std::string& password) {
  if (!IsValidNode(userName)) return MakeError(Error::kInvalidUserName, "invalid user name");
  if (password.empty()) return MakeError(Error::kInvalidPassword, "empty password");
  auto wait = std::make_shared<LoginWait>();
  Impl* impl = impl_.get();
  impl->Post(
      [impl, userName, password, wait]() mutable { impl->DoLogin(std::move(userName), std::move(password), wait); });
  std::unique_lock<std::mutex> lock(wait->mutex);
  auto limit = std::chrono::milliseconds(impl->configs.loginTimeoutMs + 2000);
  if (!wait->cv.wait_for(lock, limit, [&] { return wait->done; })) {
    return MakeError(Error::kServerTimeout, "no login within " + std::to_string(impl->configs.loginTimeoutMs) + " ms");
  }
  return wait->result;
}

void ChatClient::logout() {
  auto done = std::make_shared<LoginWait>();
  Impl* impl = impl_.get();
  impl->Post([impl, done] {
    impl->EndSession(true);
    done->Finish(nullptr);
  });
  std::unique_lock<std::mutex> lock(done->mutex);
  done->cv.wait_for(lock, std::chrono::seconds(3), [&] { return done->done; });
}

bool ChatClient::isLoggedIn() const { return impl_->loggedIn; }

}  // namespace chat
