#include "tools/platform-sim/Proctor.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <strophe.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <cstring>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

int64_t NowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Why host:port cannot be reached over TCP ("" when it can). libstrophe ends a connection attempt
// nothing answered like a login the server closed (no error code), so a failed login asks again.
std::string ReachProblem(const std::string& host, int port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) return ::gai_strerror(lookup);
  std::string problem = "no address";
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      problem = std::strerror(errno);
      continue;
    }
    int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      socklen_t length = sizeof error;
      error = ::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error
                                                                                                            : ETIMEDOUT;
    }
    ::close(fd);
    if (error == 0) {
      problem.clear();
      break;
    }
    problem = std::strerror(error);
  }
  ::freeaddrinfo(found);
  return problem;
}

// libstrophe writes with plain send(); a vanished server must not end the process with SIGPIPE.
// Blocked on the calling thread for the duration of an operation, a pending one consumed after.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) {
      timespec zero{0, 0};
      sigtimedwait(&pipe_, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
};

void QuietLog(void*, xmpp_log_level_t, const char*, const char*) {}
xmpp_log_t g_quietLog{&QuietLog, nullptr};

}  // namespace

struct Proctor::State {
  xmpp_ctx_t* ctx = nullptr;
  xmpp_conn_t* conn = nullptr;
  enum { kConnecting, kOnline, kEnded } phase = kConnecting;
  int errorCode = 0;
  bool connectFailed = false;  // the server was never reached (nothing listens, no route)
  std::string streamError;
  uint64_t counter = 0;
  // Confirmed sends: the id of the message sent and the error the server bounced for it; the id
  // of the ping that follows it and whether it was answered.
  std::string sentId, bounce, pingId;
  bool pingAnswered = false;

  static std::string ErrorText(xmpp_stanza_t* stanza) {
    xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(stanza, "error");
    if (!error) return "error";
    std::string condition, text;
    for (xmpp_stanza_t* c = xmpp_stanza_get_children(error); c; c = xmpp_stanza_get_next(c)) {
      const char* name = xmpp_stanza_is_tag(c) ? xmpp_stanza_get_name(c) : nullptr;
      if (!name) continue;
      if (std::strcmp(name, "text") == 0) {
        if (char* t = xmpp_stanza_get_text(c)) {
          text = t;
          xmpp_free(xmpp_stanza_get_context(c), t);
        }
      } else if (condition.empty()) {
        condition = name;
      }
    }
    return (condition.empty() ? std::string("error") : condition) + (text.empty() ? "" : ": " + text);
  }
  static int OnMessageError(xmpp_conn_t*, xmpp_stanza_t* stanza, void* ud) {
    auto* self = static_cast<State*>(ud);
    const char* id = xmpp_stanza_get_id(stanza);
    if (id && self->sentId == id && self->bounce.empty()) self->bounce = ErrorText(stanza);
    return 1;
  }
  static int OnPingAnswer(xmpp_conn_t*, xmpp_stanza_t*, void* ud) {
    static_cast<State*>(ud)->pingAnswered = true;
    return 0;
  }

  ~State() {
    if (conn) xmpp_conn_release(conn);
    if (ctx) xmpp_ctx_free(ctx);
  }

  static void Handler(xmpp_conn_t*, xmpp_conn_event_t event, int error, xmpp_stream_error_t* se, void* ud) {
    auto* self = static_cast<State*>(ud);
    if (event == XMPP_CONN_CONNECT) {
      self->phase = kOnline;
      return;
    }
    self->phase = kEnded;
    self->errorCode = error;
    self->connectFailed = event == XMPP_CONN_FAIL;
    if (se && se->text) self->streamError = se->text;
  }
};

Proctor::Proctor(ProctorOptions options) : options_(std::move(options)) {
  static std::once_flag init;
  std::call_once(init, [] { xmpp_initialize(); });
}

Proctor::~Proctor() { Disconnect(); }

std::string Proctor::FullJid(const std::string& to) const {
  return to.find('@') == std::string::npos ? to + "@" + options_.domain : to;
}

bool Proctor::Connect(std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  SigpipeBlock block;
  return ConnectLocked(error);
}

bool Proctor::ConnectLocked(std::string* error) {
  if (state_) {
    // Notice a connection the server closed while nobody pumped it.
    for (int i = 0; i < 3 && state_->phase == State::kOnline; ++i) xmpp_run_once(state_->ctx, 1);
    if (state_->phase == State::kOnline && xmpp_conn_is_connected(state_->conn)) return true;
  }
  state_.reset();
  auto state = std::make_unique<State>();
  state->ctx = xmpp_ctx_new(nullptr, &g_quietLog);
  state->conn = state->ctx ? xmpp_conn_new(state->ctx) : nullptr;
  if (!state->conn) {
    if (error) *error = "out of memory";
    return false;
  }
  long flags = XMPP_CONN_FLAG_DISABLE_SM;
  if (options_.requireTls) flags |= XMPP_CONN_FLAG_MANDATORY_TLS;
  xmpp_conn_set_flags(state->conn, flags);
  if (!options_.caFile.empty()) xmpp_conn_set_cafile(state->conn, options_.caFile.c_str());
  std::string jid = options_.user + "@" + options_.domain + "/proctor";
  xmpp_conn_set_jid(state->conn, jid.c_str());
  xmpp_conn_set_pass(state->conn, options_.password.c_str());
  if (xmpp_connect_client(state->conn, options_.host.c_str(), static_cast<unsigned short>(options_.port),
                          &State::Handler, state.get()) != XMPP_EOK) {
    if (error) *error = "cannot connect to " + options_.host + ":" + std::to_string(options_.port);
    return false;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  while (state->phase == State::kConnecting && Clock::now() < deadline) xmpp_run_once(state->ctx, 20);
  if (state->phase != State::kOnline) {
    if (error) {
      const std::string server = options_.host + ":" + std::to_string(options_.port);
      std::string unreachable;
      if (state->phase == State::kEnded && (state->connectFailed || (!state->errorCode && state->streamError.empty())))
        unreachable = ReachProblem(options_.host, options_.port, options_.timeoutMs);
      *error = state->phase == State::kConnecting ? "proctor login timed out"
               : !unreachable.empty()             ? "cannot connect to " + server + ": " + unreachable
               : state->errorCode ? std::string("proctor connection failed: ") + std::strerror(state->errorCode)
               : !state->streamError.empty() ? "proctor stream error: " + state->streamError
                                             : "proctor login refused";
    }
    return false;
  }
  xmpp_handler_add(state->conn, &State::OnMessageError, nullptr, "message", "error", state.get());
  state_ = std::move(state);
  return true;
}

void Proctor::Disconnect() {
  std::lock_guard<std::mutex> lock(mutex_);
  SigpipeBlock block;
  if (!state_) return;
  if (state_->phase == State::kOnline) {
    xmpp_disconnect(state_->conn);
    auto deadline = Clock::now() + std::chrono::milliseconds(1000);
    while (state_->phase == State::kOnline && Clock::now() < deadline) xmpp_run_once(state_->ctx, 20);
  }
  state_.reset();
}

bool Proctor::SendCommand(const std::string& to, const std::string& action, const Attributes& attributes,
                          std::optional<int64_t> timestamp, std::string* error) {
  chat::wire::OutgoingBody body;
  body.command = true;
  body.actionOrText = action;
  body.timestamp = timestamp ? *timestamp : NowMillis();
  body.attributes = attributes;
  return SendBodies(to, {body}, error);
}

bool Proctor::SendBodies(const std::string& to, const std::vector<chat::wire::OutgoingBody>& bodies,
                         std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  SigpipeBlock block;
  // A connection that broke unnoticed fails the first try; the second runs on a new one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (SendLocked(to, bodies, error)) return true;
  }
  return false;
}

bool Proctor::SendCommandConfirmed(const std::string& to, const std::string& action, const Attributes& attributes,
                                   std::optional<int64_t> timestamp, std::string* answer, std::string* error) {
  if (!SendCommand(to, action, attributes, timestamp, error)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  SigpipeBlock block;
  if (!state_ || state_->phase != State::kOnline) {
    if (error) *error = "the connection ended after sending";
    return false;
  }
  State& st = *state_;
  st.pingId = "ping" + std::to_string(++st.counter);
  st.pingAnswered = false;
  xmpp_stanza_t* iq = xmpp_iq_new(st.ctx, "get", st.pingId.c_str());
  xmpp_stanza_t* ping = xmpp_stanza_new(st.ctx);
  if (!iq || !ping) {
    if (iq) xmpp_stanza_release(iq);
    if (ping) xmpp_stanza_release(ping);
    if (error) *error = "out of memory";
    return false;
  }
  xmpp_stanza_set_to(iq, options_.domain.c_str());
  xmpp_stanza_set_name(ping, "ping");
  xmpp_stanza_set_ns(ping, "urn:xmpp:ping");
  xmpp_stanza_add_child(iq, ping);
  xmpp_stanza_release(ping);
  xmpp_id_handler_add(st.conn, &State::OnPingAnswer, st.pingId.c_str(), &st);
  xmpp_send(st.conn, iq);
  xmpp_stanza_release(iq);
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  while (st.phase == State::kOnline && !st.pingAnswered && Clock::now() < deadline) xmpp_run_once(st.ctx, 10);
  xmpp_id_handler_delete(st.conn, &State::OnPingAnswer, st.pingId.c_str());
  if (!st.bounce.empty()) {
    if (answer) *answer = st.bounce;
    return true;
  }
  if (st.phase != State::kOnline) {
    // A stanza over the server's limit ends the stream instead of bouncing.
    if (answer)
      *answer = st.streamError.empty() ? "the server closed the connection" : "stream error: " + st.streamError;
    state_.reset();
    return true;
  }
  if (!st.pingAnswered) {
    if (error) *error = "the server did not answer within " + std::to_string(options_.timeoutMs) + " ms";
    return false;
  }
  if (answer) *answer = "accepted";
  return true;
}

bool Proctor::SendLocked(const std::string& to, const std::vector<chat::wire::OutgoingBody>& bodies,
                         std::string* error) {
  if (!ConnectLocked(error)) return false;
  std::string id = "cmd" + std::to_string(NowMillis()) + "-" + std::to_string(++state_->counter);
  state_->sentId = id;
  state_->bounce.clear();
  xmpp_stanza_t* msg = chat::wire::BuildMessage(state_->ctx, FullJid(to), id, bodies);
  if (!msg) {
    if (error) *error = "out of memory";
    return false;
  }
  xmpp_send(state_->conn, msg);
  xmpp_stanza_release(msg);
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  while (state_->phase == State::kOnline && xmpp_conn_send_queue_len(state_->conn) > 0 && Clock::now() < deadline)
    xmpp_run_once(state_->ctx, 10);
  xmpp_run_once(state_->ctx, 1);
  if (state_->phase != State::kOnline || xmpp_conn_send_queue_len(state_->conn) > 0) {
    if (error) *error = "the message could not be sent";
    state_.reset();
    return false;
  }
  return true;
}

}  // namespace sim
