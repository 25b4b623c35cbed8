// What a hostile or broken server can no longer do to a transfer: hold it without end, make the
// client keep an unbounded answer, steer it to another protocol, or make it speak HTTP/2.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "NetTestEnv.h"
#include "net/CurlInterface.h"
#include "net/LoginCookies.h"

namespace net {
namespace {

using nettest::Env;
using Clock = std::chrono::steady_clock;

using TransportLimits = nettest::SimTest;

std::string PerformError(CURLcode code) {
  return std::string("curl_easy_perform failure! ") + curl_easy_strerror(code);
}

// One transfer of each operation against url; returns (result, error).
struct Op {
  const char* name;
  std::function<bool(const std::string& url, std::string& error)> run;
};

std::vector<Op> AllOperations(const std::string& uploadFile) {
  auto& c = CCurlInterface::Instance();
  return {
      {"get",
       [&c](const std::string& url, std::string& e) {
         std::string body;
         return c.CurlGetRequest(url, "", "", body, e, false, false, true, nullptr);
       }},
      {"get-qr",
       [&c](const std::string& url, std::string& e) {
         std::string body;
         return c.CurlGetRequestForQR(url, "", "", body, e, kCookieNone, kCookieNone, false, nullptr);
       }},
      {"upload",
       [&c, uploadFile](const std::string& url, std::string& e) {
         std::string body;
         return c.UploadFileByCurlPostRequest(url, "1", uploadFile, "", "", body, e, false, false);
       }},
      {"picture",
       [&c](const std::string& url, std::string& e) {
         char* data = nullptr;
         size_t length = 0;
         long status = 0;
         bool ok = c.GetPicByRequest(url, "", "", &data, &length, &status, e, false, false);
         delete[] data;
         return ok;
       }},
  };
}

// The upload answers on /upload, the others on /sim/echo; both take GET and POST alike here
// because the fault answers before the route.
std::string Target(const Op& op, const std::string& base) {
  return base + (std::string(op.name) == "upload" ? "/upload?uploadtype=examkeeper&_token=t" : "/sim/echo");
}
std::string Endpoint(const Op& op) { return std::string(op.name) == "upload" ? "/upload" : "/sim/echo"; }

// A server that answers late, or sends its answer a byte at a time, no longer holds any transfer:
// the overall limit ends the first, the low-speed floor the second (whatever the overall limit).
TEST_F(TransportLimits, EveryTransferEndsWithinItsLimits) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("face.jpg"), "jpeg");
  const struct {
    const char* what;
    std::string settings;
    testsupport::SimFault fault;
  } cases[] = {
      {"delay past the limit", "timeout_ms=500\nupload_timeout_ms=500", {.mode = "delay", .delayMs = 4000}},
      {"trickle under the floor",
       "timeout_ms=60000\nupload_timeout_ms=60000\nlow_speed_bytes=1000\nlow_speed_seconds=1",
       {.mode = "trickle", .delayMs = 100, .size = 60}},
  };
  for (const auto& c : cases) {
    nettest::NetSettingsScope scope(c.settings);
    for (const Op& op : AllOperations(dir.File("face.jpg"))) {
      sim().SetFault(Endpoint(op), c.fault);
      std::string error;
      auto start = Clock::now();
      EXPECT_FALSE(op.run(Target(op, sim().HttpBase()), error)) << c.what << " " << op.name;
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      EXPECT_EQ(error, PerformError(CURLE_OPERATION_TIMEDOUT)) << c.what << " " << op.name;
      EXPECT_LT(elapsed, 3000) << c.what << " " << op.name;
      sim().ClearFaults();
    }
  }
}

// Answers beyond the cap fail with a text and no body, whether the server announced the length
// or not; under the cap they pass.
TEST_F(TransportLimits, AnswersAreCapped) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("face.jpg"), "jpeg");
  nettest::NetSettingsScope scope("max_answer_bytes=1048576\nmax_picture_bytes=2097152");
  const struct {
    const char* mode;
    size_t size;
    bool pictureOk, othersOk;
  } cases[] = {
      {"huge", 64u * 1024 * 1024, false, false},
      {"stream", 64u * 1024 * 1024, false, false},
      {"stream", 1536u * 1024, true, false},  // between the two caps
      {"huge", 512u * 1024, true, true},
  };
  for (const auto& c : cases) {
    for (const Op& op : AllOperations(dir.File("face.jpg"))) {
      sim().SetFault(Endpoint(op), {.mode = c.mode, .size = c.size});
      std::string error;
      bool expected = std::string(op.name) == "picture" ? c.pictureOk : c.othersOk;
      EXPECT_EQ(op.run(Target(op, sim().HttpBase()), error), expected) << c.mode << " " << c.size << " " << op.name;
      if (!expected) {
        EXPECT_EQ(error, PerformError(CURLE_FILESIZE_EXCEEDED)) << c.mode << " " << op.name;
      }
    }
  }
  // The body handed back is the whole answer when it fits.
  std::string body, error;
  sim().SetFault("/sim/echo", {.mode = "stream", .size = 1000 * 1000});
  ASSERT_TRUE(CCurlInterface::Instance().CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, false,
                                                        false, true, nullptr))
      << error;
  EXPECT_EQ(body.size(), 1000u * 1000);
}

// A plain TCP listener on a free loopback port that would receive whatever an injected address
// makes the client send.
class RawListener {
 public:
  RawListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
  }
  ~RawListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }
  // What arrived on the pending connections (accepted without waiting); "" when nobody connected.
  std::string Received() {
    std::string all;
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, 50) > 0) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) break;
      all += "<connection>";
      pollfd q{c, POLLIN, 0};
      char buf[512];
      while (::poll(&q, 1, 100) > 0) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        all.append(buf, static_cast<size_t>(n));
      }
      ::close(c);
    }
    return all;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Addresses from servers (verification picture and form addresses) may name any scheme, directly
// or through a redirect: nothing but http and https is spoken, and the listener hears nothing.
TEST_F(TransportLimits, OnlyHttpAndHttpsAreSpoken) {
  RawListener listener;
  ASSERT_GT(listener.Port(), 0);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("face.jpg"), "jpeg");
  const std::string port = std::to_string(listener.Port());
  const std::string injected[] = {
      "gopher://127.0.0.1:" + port + "/_INJECTED%0D%0AQUIT%0D%0A",
      "dict://127.0.0.1:" + port + "/INJECTED",
      "ftp://127.0.0.1:" + port + "/INJECTED",
  };
  for (const std::string& address : injected) {
    for (const Op& op : AllOperations(dir.File("face.jpg"))) {
      std::string error;
      EXPECT_FALSE(op.run(address, error)) << address << " " << op.name;
      EXPECT_EQ(error, PerformError(CURLE_UNSUPPORTED_PROTOCOL)) << address << " " << op.name;
      sim().SetFault(Endpoint(op), {.mode = "location", .location = address});
      EXPECT_FALSE(op.run(Target(op, sim().HttpBase()), error)) << "redirect to " << address << " " << op.name;
      EXPECT_EQ(error, PerformError(CURLE_UNSUPPORTED_PROTOCOL)) << "redirect to " << address << " " << op.name;
      EXPECT_EQ(sim().Events(Endpoint(op)).size(), 1u) << op.name;
      sim().ClearFaults();
      sim().ClearEvents();
    }
  }
  EXPECT_EQ(listener.Received(), "");
  // A redirect to another http address is still followed.
  std::string body, error;
  sim().SetFault("/sim/echo", {.mode = "location", .count = 1, .location = sim().HttpsBase() + "/sim/echo"});
  EXPECT_TRUE(CCurlInterface::Instance().CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, false,
                                                        false, false, nullptr))
      << error;
}

// Ten redirects are followed, the eleventh is not; a loop ends there too.
TEST_F(TransportLimits, AtMostTenRedirects) {
  auto& c = CCurlInterface::Instance();
  std::string body, error;
  // hops n: the answer itself redirects once, then n hops: n + 1 redirects.
  sim().SetFault("/sim/echo", {.mode = "redirect", .hops = 9});
  EXPECT_TRUE(c.CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, false, false, false, nullptr))
      << error;
  EXPECT_EQ(sim().Events("/sim/hop").size(), 9u);
  sim().ClearEvents();
  sim().SetFault("/sim/echo", {.mode = "redirect", .hops = 1000});
  EXPECT_FALSE(c.CurlGetRequest(sim().HttpBase() + "/sim/echo", "", "", body, error, false, false, false, nullptr));
  EXPECT_EQ(error, PerformError(CURLE_TOO_MANY_REDIRECTS));
  EXPECT_EQ(sim().Events("/sim/hop").size(), 10u);
  sim().ClearFaults();  // also the pass the unfinished chain left for its end
  sim().ClearEvents();
  sim().SetFault("/sim/echo", {.mode = "loop"});
  char* data = nullptr;
  size_t length = 0;
  long status = 0;
  EXPECT_FALSE(c.GetPicByRequest(sim().HttpBase() + "/sim/echo", "", "", &data, &length, &status, error, false, false));
  EXPECT_EQ(error, PerformError(CURLE_TOO_MANY_REDIRECTS));
  EXPECT_EQ(sim().Events("/sim/echo").size(), 1u);
  EXPECT_EQ(sim().Events("/sim/loop").size(), 10u);
}

// A TLS server on a free loopback port with the simulator's certificate that speaks HTTP/2 to any
// client offering it (it then hears the HTTP/2 preface and hangs up) and otherwise answers one
// HTTP/1.1 request with a cookie. It records what the client offered.
class AlpnServer {
 public:
  AlpnServer(const std::string& certFile, const std::string& keyFile) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      return;
    SSL_CTX_set_alpn_select_cb(ctx_, &AlpnServer::Select, this);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { ServeOne(); });
  }
  ~AlpnServer() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    if (ctx_) SSL_CTX_free(ctx_);
  }
  int Port() const { return port_; }
  // Valid once the client's transfer has returned (the server thread is joined first).
  std::string Offered() {
    if (thread_.joinable()) thread_.join();
    return offered_;
  }
  std::string Request() {
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  static int Select(SSL*, const unsigned char** out, unsigned char* outLen, const unsigned char* in, unsigned int inLen,
                    void* arg) {
    auto* self = static_cast<AlpnServer*>(arg);
    const unsigned char* h2 = nullptr;
    const unsigned char* h1 = nullptr;
    for (unsigned int i = 0; i < inLen;) {
      unsigned int n = in[i];
      std::string name(reinterpret_cast<const char*>(in + i + 1), n);
      self->offered_ += name + ",";
      if (name == "h2") h2 = in + i;
      if (name == "http/1.1") h1 = in + i;
      i += n + 1;
    }
    const unsigned char* pick = h2 ? h2 : h1;
    if (!pick) return SSL_TLSEXT_ERR_NOACK;
    *out = pick + 1;
    *outLen = pick[0];
    return SSL_TLSEXT_ERR_OK;
  }

  void ServeOne() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return;
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    timeval tv{5, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, c);
    if (SSL_accept(ssl) == 1) {
      char buf[4096];
      while (request_.find("\r\n\r\n") == std::string::npos && request_.size() < sizeof buf) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        request_.append(buf, static_cast<size_t>(n));
      }
      if (request_.rfind("GET ", 0) == 0) {
        const std::string answer =
            "HTTP/1.1 200 OK\r\nSet-Cookie: h1=yes; Path=/\r\nContent-Type: application/json\r\n"
            "Content-Length: 11\r\nConnection: close\r\n\r\n{\"ok\":true}";
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(c);
  }

  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string offered_;
  std::string request_;
};

// Over HTTPS the transport still speaks HTTP/1.1, so header names arrive as the server wrote
// them and the login's exact "Set-Cookie" match finds its cookies.
TEST_F(TransportLimits, HttpsStaysOnHttp11) {
  AlpnServer server(sim().DataDir() + "tls/server.pem", sim().DataDir() + "tls/server.key");
  ASSERT_GT(server.Port(), 0) << "cannot start the TLS server";
  std::string body, error;
  ResponseHeaders headers;
  bool ok = CCurlInterface::Instance().CurlGetRequest("https://127.0.0.1:" + std::to_string(server.Port()) + "/login",
                                                      "", "", body, error, false, false, true, &headers);
  EXPECT_EQ(server.Offered().find("h2"), std::string::npos) << server.Offered();
  EXPECT_EQ(server.Request().rfind("GET /login HTTP/1.1\r\n", 0), 0u) << server.Request();
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(body, "{\"ok\":true}");
  LoginCookies cookies;
  CollectSetCookies(headers, cookies);
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "h1");
  EXPECT_EQ(cookies[0].value, "yes");
}

}  // namespace
}  // namespace net
