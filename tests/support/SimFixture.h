#pragma once
// Starts the built simulated platform (bin/platform-sim) on free loopback ports for one test
// (or one test binary), reads its ports, and stops it again in the destructor. The simulator
// also exits by itself when the test process dies.
//
//   testsupport::SimFixture sim;                 // HTTP + HTTPS, own temp folder
//   ASSERT_TRUE(sim.Running()) << sim.Error();
//   sim.SetFault("/api/login", {.mode = "status", .status = 404});
//   auto events = sim.Events("/api/login");      // what the client sent, oldest first
//
// Options.installDir writes a demo installation (settings.ini, conf_ini/) pointing at the
// simulator there. Control requests go over plain HTTP with a small socket client, so the
// fixture does not depend on the transport under test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TempDir;

struct SimUpload {
  std::string name;      // form part name
  std::string filename;  // file name sent with a file part
  std::string contentType;
  size_t size = 0;
  std::string content;  // value of a plain form field (file contents are not echoed)
};

struct SimEvent {
  int64_t seq = 0;
  std::string endpoint;  // route pattern, e.g. "/api/login"
  std::string method;
  std::string target;  // raw request target (path and query as sent)
  std::string path;
  std::string query;                          // raw query text
  std::map<std::string, std::string> params;  // decoded query parameters
  std::map<std::string, std::string> headers;
  std::string cookie;  // Cookie header
  std::vector<SimUpload> files;
  std::string fault;  // fault mode applied, "" for none
  int status = 0;
  std::map<std::string, std::string> notes;  // what the endpoint found (e.g. "enc_ok")
};

// A request as the simulator read it, before any delay and before its answer.
struct SimArrival {
  int64_t arrival = 0;  // order of arrival, from 1
  std::string endpoint;
  std::string method;
  std::string target;
};

struct SimFault {
  std::string mode;  // delay, status, redirect, loop, location, empty, malformed, null, huge,
                     // stream (huge, chunked), drop, trickle, picture, none
  int status = 500;
  int delayMs = 0;         // delay: before the answer; trickle: between two bytes
  int hops = 1;            // redirect: length of the 302 chain
  size_t size = 0;         // huge, stream, trickle: body bytes (0: simulator default)
  int count = -1;          // next count requests only; -1 every request
  std::string location{};  // location: where the 302 points (any scheme)
  std::string format{};    // picture: png, jpeg, gif or bmp, its header declaring width x height
  int64_t width = 0, height = 0;
};

class SimFixture {
 public:
  struct Options {
    bool tls = true;
    std::string installDir;         // empty: no installation written
    std::vector<std::string> args;  // further simulator options ("--config", "k=v", ...)
  };
  SimFixture();
  explicit SimFixture(const Options& options);
  ~SimFixture();
  SimFixture(const SimFixture&) = delete;
  SimFixture& operator=(const SimFixture&) = delete;

  bool Running() const { return pid_ > 0 && httpPort_ > 0; }
  const std::string& Error() const { return error_; }

  int HttpPort() const { return httpPort_; }
  int HttpsPort() const { return httpsPort_; }
  std::string HttpBase() const;                            // "http://127.0.0.1:<port>"
  std::string HttpsBase() const;                           // "https://127.0.0.1:<port>", "" without TLS
  const std::string& CaFile() const { return caFile_; }    // CA of the HTTPS certificate
  const std::string& DataDir() const { return dataDir_; }  // uploads/ etc., with trailing "/"
  int SntpPort() const { return sntpPort_; }               // the SNTP server (UDP, 127.0.0.1); events "sntp"

  // Event log, optionally of one endpoint only.
  std::vector<SimEvent> Events(const std::string& endpoint = "") const;
  std::string EventsJson(const std::string& endpoint = "") const;
  // Clears the arrivals too.
  bool ClearEvents();
  // Requests that have arrived (answered or not), optionally of one endpoint, oldest first.
  std::vector<SimArrival> Arrivals(const std::string& endpoint = "") const;

  // Waits (real time, up to limit) until what the test needs has happened at the simulator; the
  // failure says which step did not come, and what the log held.
  //   ASSERT_TRUE(sim.WaitForArrivals("/login/account", 1, 5s, "the login request"));
  ::testing::AssertionResult WaitForEvent(const std::string& endpoint,
                                          const std::function<bool(const SimEvent&)>& matches,
                                          std::chrono::milliseconds limit, const std::string& what) const;
  ::testing::AssertionResult WaitForEvents(const std::string& endpoint, size_t count, std::chrono::milliseconds limit,
                                           const std::string& what) const;
  ::testing::AssertionResult WaitForArrivals(const std::string& endpoint, size_t count, std::chrono::milliseconds limit,
                                             const std::string& what) const;

  bool SetFault(const std::string& endpoint, const SimFault& fault);
  bool ClearFault(const std::string& endpoint);
  bool ClearFaults();
  // Simulator configuration ("login.verify_demand" = "1"; "" removes the key).
  bool Configure(const std::string& key, const std::string& value);
  // Adds or replaces an account: a JSON object with name, password, phone, uid, realname,
  // schoolid, im_user, im_password.
  bool AddUser(const std::string& userJson);
  // The phone app: scan, confirm, cancel or expire the latest QR code (or qrid).
  bool QrApp(const std::string& action, const std::string& user = "", const std::string& qrid = "");
  // Digits of the last numeric code picture and of the last verification picture.
  std::string LastCode() const;
  std::string LastVerifyCode() const;

  // Plain HTTP request to the simulator; status -1 when the connection failed.
  std::string Get(const std::string& target, int* status = nullptr) const;
  std::string Post(const std::string& target, const std::string& body, int* status = nullptr) const;

 private:
  std::string Request(const std::string& method, const std::string& target, const std::string& body, int* status) const;
  std::unique_ptr<TempDir> dir_;
  int pid_ = -1;
  int httpPort_ = 0;
  int httpsPort_ = 0;
  std::string caFile_;
  std::string dataDir_;
  int sntpPort_ = 0;
  std::string error_;
};

// Makes a CA (certificate and key) with the openssl command in dir, unrelated to any simulator;
// returns the certificate path or "" on failure.
std::string MakeUnrelatedCa(const std::string& dir);

// Escapes text for a JSON string literal (without the quotes).
std::string JsonEscape(const std::string& text);

}  // namespace testsupport
