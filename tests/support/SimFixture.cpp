/*
 * Runs platform-sim as a child process and drives it over loopback HTTP. The constructor spawns
 * it, waits for its ports file and keeps the ports and paths found there; the destructor stops it.
 * Control calls and log reads go through Request, which opens a new connection each time. Events
 * and Arrivals parse the JSON logs into records, and the WaitFor... methods poll those two until a
 * condition holds or the limit passes. Callers need to check Running() first, because a failed
 * start is reported only through it and Error().
 */
#include "support/SimFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/os/Os.h"
#include "support/TestSupport.h"

namespace testsupport {
namespace {

// A missing member, a member that is not a string and an obj that is not an object all give "", so
// callers cannot tell these from an empty string. The object check comes first because FindMember
// requires an object.
std::string Str(const rapidjson::Value& obj, const char* key) {
  if (!obj.IsObject()) return "";
  auto it = obj.FindMember(key);
  return it != obj.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
}

// Here obj must already be an object. Members whose value is not a string are left out, and of
// duplicate names the last one wins.
std::map<std::string, std::string> StrMap(const rapidjson::Value& obj, const char* key) {
  std::map<std::string, std::string> out;
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd() || !it->value.IsObject()) return out;
  for (auto m = it->value.MemberBegin(); m != it->value.MemberEnd(); ++m)
    if (m->value.IsString()) out[m->name.GetString()] = m->value.GetString();
  return out;
}

// args includes the program name as its first element, as argv needs. Blocks until the command
// ends; only a normal exit with code 0 counts as success, so death by a signal gives false.
bool RunQuiet(const std::vector<std::string>& args) {
  std::string err;
  int pid = os::Spawn("/usr/bin/openssl", args, &err);
  if (pid <= 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Percent-encodes every byte that isalnum does not accept, so "/api/login" becomes
// "%2Fapi%2Flogin". The loop variable is unsigned because isalnum is undefined for negative
// values, and %02X would print more than two digits for them.
std::string Encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Room for "%", two hex digits and the terminating zero.
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    out += isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(buf);
  }
  return out;
}

}  // namespace

std::string JsonEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

SimFixture::SimFixture() : SimFixture(Options()) {}

// Each failure below sets error_ and returns without throwing, leaving Running() false. The
// temporary folder exists before the spawn because the simulator's data folder and ports file lie
// in it.
SimFixture::SimFixture(const Options& options) : dir_(std::make_unique<TempDir>()) {
  std::string program = BinDir() + "platform-sim";
  std::string portsFile = dir_->File("ports.json");
  std::vector<std::string> args = {program,        "--data-dir", dir_->File("data"),
                                   "--ports-file", portsFile,    "--exit-with-parent"};
  if (!options.tls) args.push_back("--no-tls");
  if (!options.installDir.empty()) {
    args.push_back("--write-install");
    args.push_back(options.installDir);
  }
  // The caller's further options come after the fixture's own.
  args.insert(args.end(), options.args.begin(), options.args.end());
  pid_ = os::Spawn(program, args, &error_);
  if (pid_ <= 0) {
    error_ = "cannot start " + program + ": " + error_;
    return;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text;
  // A ports file with content is the sign that the simulator is up. It is looked for every 20 ms
  // for up to 30 s; if it never comes, text stays empty and the parse below fails with "no ports
  // from platform-sim".
  while (std::chrono::steady_clock::now() < deadline) {
    text = ReadFile(portsFile);
    if (!text.empty()) break;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // This waitpid has already reaped the child, so its pid may be reused by another process.
      // With -1 the destructor neither signals nor waits for it.
      pid_ = -1;
      error_ = "platform-sim exited before it listened";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  // On this path the child may still be running: pid_ stays set so that the destructor stops it,
  // while httpPort_ remains 0 and keeps Running() false.
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("http")) {
    error_ = "no ports from platform-sim";
    return;
  }
  httpPort_ = doc["http"].GetInt();
  httpsPort_ = doc["https"].GetInt();
  caFile_ = Str(doc, "ca");
  dataDir_ = Str(doc, "data_dir");
  // The SNTP port is optional; without it SntpPort() stays 0.
  if (doc.HasMember("sntp") && doc["sntp"].IsInt()) sntpPort_ = doc["sntp"].GetInt();
}

SimFixture::~SimFixture() {
  // The wait ends before the members are destroyed, so the simulator is gone by the time dir_
  // removes the folder it writes to.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string SimFixture::HttpBase() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }

std::string SimFixture::HttpsBase() const {
  return httpsPort_ > 0 ? "https://127.0.0.1:" + std::to_string(httpsPort_) : "";
}

std::string SimFixture::Request(const std::string& method, const std::string& target, const std::string& body,
                                int* status) const {
  // Set first, so that each early return below, from a failed socket to an answer without a
  // complete header, reports -1.
  if (status) *status = -1;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "";
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(httpPort_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return "";
  }
  // "Connection: close" asks the server to close after its answer. The receive loop relies on
  // that: it reads until the stream ends and does not look at the answer's own length.
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body;
  // send may take only part of the data, so the loop continues from what was sent. MSG_NOSIGNAL
  // turns a connection closed by the peer into an error return; otherwise SIGPIPE would end the
  // test process.
  for (size_t sent = 0; sent < request.size();) {
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(fd);
      return "";
    }
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  char buf[16384];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<size_t>(n));
  ::close(fd);
  // The blank line ends the header, and the body starts 4 bytes after split. The status is the
  // number after the first space: in "HTTP/1.1 200 OK" the space is at index 8, and atoi reads 200
  // from index 9. The body is returned whatever the status is.
  size_t split = answer.find("\r\n\r\n");
  if (split == std::string::npos) return "";
  if (status) {
    size_t sp = answer.find(' ');
    *status = sp == std::string::npos ? -1 : std::atoi(answer.c_str() + sp + 1);
  }
  return answer.substr(split + 4);
}

std::string SimFixture::Get(const std::string& target, int* status) const { return Request("GET", target, "", status); }

std::string SimFixture::Post(const std::string& target, const std::string& body, int* status) const {
  return Request("POST", target, body, status);
}

std::string SimFixture::EventsJson(const std::string& endpoint) const {
  std::string target = "/sim/events";
  if (!endpoint.empty()) {
    target += "?endpoint=" + Encode(endpoint);
  }
  return Get(target);
}

std::vector<SimEvent> SimFixture::Events(const std::string& endpoint) const {
  std::vector<SimEvent> events;
  rapidjson::Document doc;
  // A failed request gives "", which does not parse, so the result is the same empty list as for
  // an empty log.
  std::string text = EventsJson(endpoint);
  doc.Parse(text.c_str());
  if (doc.HasParseError() || !doc.IsArray()) return events;
  for (const auto& e : doc.GetArray()) {
    SimEvent ev;
    ev.seq = e["seq"].GetInt64();
    ev.endpoint = Str(e, "endpoint");
    ev.method = Str(e, "method");
    ev.target = Str(e, "target");
    ev.path = Str(e, "path");
    ev.query = Str(e, "query");
    ev.params = StrMap(e, "params");
    ev.headers = StrMap(e, "headers");
    ev.cookie = Str(e, "cookie");
    ev.fault = Str(e, "fault");
    // 0 stands for an event without an integer status.
    ev.status = e.HasMember("status") && e["status"].IsInt() ? e["status"].GetInt() : 0;
    ev.notes = StrMap(e, "notes");
    if (e.HasMember("files") && e["files"].IsArray()) {
      for (const auto& f : e["files"].GetArray()) {
        SimUpload u;
        u.name = Str(f, "name");
        u.filename = Str(f, "filename");
        u.contentType = Str(f, "content_type");
        u.size = f.HasMember("size") && f["size"].IsUint64() ? f["size"].GetUint64() : 0;
        u.content = Str(f, "content");
        ev.files.push_back(u);
      }
    }
    events.push_back(std::move(ev));
  }
  return events;
}

std::vector<SimArrival> SimFixture::Arrivals(const std::string& endpoint) const {
  std::vector<SimArrival> arrivals;
  rapidjson::Document doc;
  // The endpoint contains slashes and is encoded as in EventsJson; an empty one asks for the
  // arrivals of all endpoints.
  const std::string text = Get("/sim/arrivals" + (endpoint.empty() ? std::string() : "?endpoint=" + Encode(endpoint)));
  doc.Parse(text.c_str());
  if (doc.HasParseError() || !doc.IsArray()) return arrivals;
  for (const auto& a : doc.GetArray()) {
    SimArrival arrival;
    arrival.arrival = a.HasMember("arrival") && a["arrival"].IsInt64() ? a["arrival"].GetInt64() : 0;
    arrival.endpoint = Str(a, "endpoint");
    arrival.method = Str(a, "method");
    arrival.target = Str(a, "target");
    arrivals.push_back(std::move(arrival));
  }
  return arrivals;
}

::testing::AssertionResult SimFixture::WaitForEvent(const std::string& endpoint,
                                                    const std::function<bool(const SimEvent&)>& matches,
                                                    std::chrono::milliseconds limit, const std::string& what) const {
  // Holds the log size from the latest poll, for the failure message.
  size_t seen = 0;
  const bool came = WaitFor(
      [&] {
        // Every poll fetches the log afresh and tests it from the start. An event logged before
        // the call can therefore satisfy the wait, and matches may see the same event many times,
        // so it should have no side effects.
        const std::vector<SimEvent> events = Events(endpoint);
        seen = events.size();
        for (const SimEvent& e : events)
          if (matches(e)) return true;
        return false;
      },
      limit);
  if (came) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " did not come within " << limit.count() << " ms (events of \""
                                       << endpoint << "\": " << seen << ")";
}

::testing::AssertionResult SimFixture::WaitForEvents(const std::string& endpoint, size_t count,
                                                     std::chrono::milliseconds limit, const std::string& what) const {
  size_t seen = 0;
  // count is the total in the log, not the number of new events. With 2 events already logged,
  // waiting for 1 more means passing 3, or calling ClearEvents() before the action.
  if (WaitFor([&] { return (seen = Events(endpoint).size()) >= count; }, limit)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " did not come within " << limit.count() << " ms (" << seen << " of "
                                       << count << " events of \"" << endpoint << "\")";
}

::testing::AssertionResult SimFixture::WaitForArrivals(const std::string& endpoint, size_t count,
                                                       std::chrono::milliseconds limit, const std::string& what) const {
  size_t seen = 0;
  // Arrivals include requests not yet answered, so this can succeed while a delayed answer is
  // still pending, before WaitForEvents would.
  if (WaitFor([&] { return (seen = Arrivals(endpoint).size()) >= count; }, limit)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " did not arrive within " << limit.count() << " ms (" << seen
                                       << " of " << count << " requests to \"" << endpoint << "\")";
}

bool SimFixture::ClearEvents() {
  int status = 0;
  Post("/sim/events/clear", "", &status);
  return status == 200;
}

bool SimFixture::SetFault(const std::string& endpoint, const SimFault& f) {
  // For "/api/login" with mode "status" and status 404 the body is
  // {"endpoint":"/api/login","mode":"status","status":404,"delay_ms":0,"hops":1,"count":-1}. These
  // fields are sent for every mode, used or not.
  std::string body = "{\"endpoint\":\"" + JsonEscape(endpoint) + "\",\"mode\":\"" + JsonEscape(f.mode) +
                     "\",\"status\":" + std::to_string(f.status) + ",\"delay_ms\":" + std::to_string(f.delayMs) +
                     ",\"hops\":" + std::to_string(f.hops) + ",\"count\":" + std::to_string(f.count);
  // The remaining fields are sent only when set. Leaving out a size of 0 lets the simulator use
  // its default, and width and height go only with a format.
  if (f.size > 0) body += ",\"size\":" + std::to_string(f.size);
  if (!f.location.empty()) body += ",\"location\":\"" + JsonEscape(f.location) + "\"";
  if (!f.format.empty())
    body += ",\"format\":\"" + JsonEscape(f.format) + "\",\"width\":" + std::to_string(f.width) +
            ",\"height\":" + std::to_string(f.height);
  body += "}";
  int status = 0;
  Post("/sim/fault", body, &status);
  return status == 200;
}

// Only the mode is given; the other fields keep the defaults of SimFault and are sent along.
bool SimFixture::ClearFault(const std::string& endpoint) { return SetFault(endpoint, SimFault{"none"}); }

bool SimFixture::ClearFaults() {
  int status = 0;
  Post("/sim/faults/clear", "", &status);
  return status == 200;
}

bool SimFixture::Configure(const std::string& key, const std::string& value) {
  int status = 0;
  // The value travels as a JSON string, even when it is a number such as "1".
  Post("/sim/config", "{\"" + JsonEscape(key) + "\":\"" + JsonEscape(value) + "\"}", &status);
  return status == 200;
}

bool SimFixture::AddUser(const std::string& userJson) {
  int status = 0;
  Post("/sim/users", userJson, &status);
  return status == 200;
}

bool SimFixture::QrApp(const std::string& action, const std::string& user, const std::string& qrid) {
  // action is inserted as it stands, so it must be a plain word; user and qrid are encoded, and
  // left out when empty.
  std::string target = "/sim/app/qr?action=" + action;
  if (!user.empty()) target += "&user=" + Encode(user);
  if (!qrid.empty()) target += "&qrid=" + Encode(qrid);
  int status = 0;
  Get(target, &status);
  return status == 200;
}

// Reads the same answer as LastVerifyCode but another member of it. "" means that the request
// failed or there is no such string.
std::string SimFixture::LastCode() const {
  rapidjson::Document doc;
  doc.Parse(Get("/sim/codes/last").c_str());
  return doc.HasParseError() ? "" : Str(doc, "code");
}

std::string SimFixture::LastVerifyCode() const {
  rapidjson::Document doc;
  doc.Parse(Get("/sim/codes/last").c_str());
  return doc.HasParseError() ? "" : Str(doc, "verify");
}

// dir must end with "/", because the file names are appended directly. The key is written
// unencrypted beside the certificate, which is valid for 2 days and marked as a CA.
std::string MakeUnrelatedCa(const std::string& dir) {
  std::string cert = dir + "unrelated-ca.pem";
  bool ok = RunQuiet({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", dir + "unrelated-ca.key", "-out", cert, "-days", "2", "-subj", "/CN=Unrelated Test CA",
                      "-addext", "basicConstraints=critical,CA:TRUE"});
  return ok ? cert : "";
}

}  // namespace testsupport
