#pragma once
// The simulated exam platform: shared state and the route registration functions.
//
// Every route file registers its endpoints through a Router, which installs them on both servers
// (plain HTTP and HTTPS), records each request in the event log (/sim/events) and applies the
// fault mode switched on for that endpoint (/sim/fault). A new route file declares its Register
// and (optionally) Contribute functions here and main.cpp calls them; nothing else changes.
//
// Control endpoints (/sim/...) are registered with Router::Control: neither recorded nor faulted.
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// One fault mode of one endpoint. mode: "delay" (then answers normally), "status", "redirect"
// (a chain of hops 302 answers, each setting cookie sim_hop<n>, ending at the real endpoint),
// "loop" (302 to /sim/loop, which redirects to itself endlessly), "location" (302 to the given location, any
// scheme), "empty", "malformed", "null", "huge" (size bytes of JSON), "stream" (the same, chunked,
// without a length), "drop" (headers, then the
// connection is closed mid-body), "trickle" (size bytes of JSON, one byte every delayMs, instead
// of a delay before the answer), "picture" (a picture of format png/jpeg/gif/bmp whose header
// declares width x height, with no pixel data). count < 0: every request; otherwise the next
// count requests.
struct Fault {
  std::string mode;
  int status = 500;
  int delayMs = 0;
  int hops = 1;
  size_t size = 8 * 1024 * 1024;
  int count = -1;
  std::string location{};
  std::string format{};
  int64_t width = 0, height = 0;
};

struct User {
  std::string name;  // account (student or staff number)
  std::string password;
  std::string phone;
  int uid = 0;
  std::string realname;
  std::string schoolId;
  std::string imUser;
  std::string imPassword;
};

class SimContext {
 public:
  // Addresses of this simulator, e.g. "http://127.0.0.1:41234" (no trailing "/").
  std::string httpBase;
  std::string httpsBase;
  int httpPort = 0;
  int httpsPort = 0;                            // 0 when HTTPS is off
  int sntpPort = 0;                             // the SNTP server's UDP port (0: not started)
  std::string caFile;                           // CA that signed the HTTPS certificate
  std::string dataDir;                          // uploads and generated files
  std::string encKey = "Rk7dQw2Zp9LmX4vT8bNc";  // shared with the client's [services] enc_key

  // Event log. Each event is one JSON object (text); see ControlRoutes.cpp for its members.
  void Record(int64_t seq, const std::string& endpoint, std::string eventJson);
  std::string EventsJson(const std::string& endpoint, int64_t since) const;
  // Clears the arrivals too.
  void ClearEvents();
  int64_t NextSeq() { return ++seq_; }
  // Arrivals: a request is logged here as soon as it is read, before a fault's delay and before
  // its handler (its event comes with the answer), so a test can wait until a call is in flight.
  void Arrive(const std::string& endpoint, const httplib::Request& req);
  std::string ArrivalsJson(const std::string& endpoint) const;

  // Fault modes per endpoint name (the route pattern unless a name was given).
  void SetFault(const std::string& endpoint, const Fault& fault);
  void RemoveFault(const std::string& endpoint);
  void ClearFaults();
  std::optional<Fault> TakeFault(const std::string& endpoint);
  // Redirect chains end at the faulted endpoint itself: that one request passes unfaulted.
  void AllowOnce(const std::string& target);
  bool ConsumeAllowance(const std::string& target);

  // Flat configuration ("login.verify_demand" = "1", "version.version" = "4.1", ...).
  void SetConfig(const std::string& key, const std::string& value);
  std::string Config(const std::string& key, const std::string& fallback = "") const;
  bool ConfigFlag(const std::string& key) const { return Config(key) == "1" || Config(key) == "true"; }

  // Accounts and login sessions (cookie SIMSESSION).
  void AddUser(const User& user);
  std::optional<User> FindUser(const std::string& nameOrPhone, bool byPhone) const;
  std::optional<User> FindUserByUid(int uid) const;
  std::vector<User> Users() const;
  std::string NewSession(int uid);
  std::optional<User> SessionUser(const httplib::Request& req) const;

  // Random token of letters and digits.
  static std::string RandomToken(size_t length);
  // Value of one cookie of the request's Cookie header(s); "" when absent.
  static std::string RequestCookie(const httplib::Request& req, const std::string& name);
  // Annotates the event of the request being handled on this thread (members of "notes").
  static void Note(const std::string& key, const std::string& value);
  // Appends "kind<TAB>value" to the file TAVRO_SECRETS_FILE names (when set): every password,
  // token and enc value the simulator knows or hands out, so that a check can look for them in
  // what the client and the tests leave behind (scripts/secrets-check.sh).
  static void RecordSecret(const std::string& kind, const std::string& value);

 private:
  mutable std::mutex mutex_;
  struct Event {
    int64_t seq;
    std::string endpoint;
    std::string json;
  };
  std::vector<Event> events_;
  std::vector<Event> arrivals_;
  int64_t arrivalSeq_ = 0;  // under mutex_
  std::atomic<int64_t> seq_{0};
  std::map<std::string, Fault> faults_;
  std::multiset<std::string> allowances_;
  std::map<std::string, std::string> config_;
  std::vector<User> users_;
  std::map<std::string, int> sessions_;
};

class Router {
 public:
  Router(SimContext& ctx, std::vector<httplib::Server*> servers) : ctx_(ctx), servers_(std::move(servers)) {}
  // A literal path (regex characters are escaped) or, with regex true, a pattern.
  void Get(const std::string& path, Handler handler, bool regex = false);
  void Post(const std::string& path, Handler handler, bool regex = false);
  // Not recorded, not faulted.
  void Control(const std::string& method, const std::string& path, Handler handler);
  SimContext& Context() { return ctx_; }

 private:
  void Add(const std::string& method, const std::string& path, Handler handler, bool regex, bool control);
  SimContext& ctx_;
  std::vector<httplib::Server*> servers_;
};

// Files and settings of the demo installation written by --write-install DIR.
class InstallWriter {
 public:
  void SetSetting(const std::string& section, const std::string& key, const std::string& value);
  // path relative to the installation folder ("conf_ini/LoginURL.ini").
  void AddFile(const std::string& relativePath, const std::string& content);
  // An address file of conf_ini/ ([URL] Host, [PORT] Port, [PATH] Path).
  void AddAddressFile(const std::string& fileName, const std::string& base, const std::string& path);
  bool WriteTo(const std::string& dir, std::string* error) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> settings_;
  std::map<std::string, std::string> files_;
};

// Paths of the login endpoints that the conf_ini/ address files name.
constexpr const char* kAccountLoginPath = "/login/account";
constexpr const char* kPhoneLoginPath = "/login/phone";
constexpr const char* kUnitLoginPath = "/login/unit";

void RegisterControlRoutes(Router& router);
void RegisterVersionRoutes(Router& router);
void RegisterQrRoutes(Router& router);
void RegisterLoginRoutes(Router& router);
void RegisterCloudRoutes(Router& router);
void RegisterSiteRoutes(Router& router);
void RegisterSitePages(Router& router);       // SiteRoutes.cpp: the browser's test pages
void RegisterProctorRoutes(Router& router);   // ProctorRoutes.cpp
void RegisterCrashRoutes(Router& router);     // CrashRoutes.cpp
void RegisterExamSiteRoutes(Router& router);  // ExamSiteRoutes.cpp: login page, exam pages, page results
// InstitutionPages.cpp: the institution's own pages (--exam-pages) and the page results view.
void RegisterInstitutionPages(Router& router);
// Where the web login goes on to: the built-in exam page, or the institution's start page.
std::string ExamStartPath(const SimContext& ctx);

void ContributeNetInstall(InstallWriter& install, const SimContext& ctx);
// CheckRoutes.cpp: the site root and the SNTP server of the environment check.
void RegisterCheckRoutes(Router& router);
int StartSntpServer(SimContext& ctx);  // the port, -1 when it cannot listen
void ContributeCheckInstall(InstallWriter& install, const SimContext& ctx);

// A PNG picture showing text (digits drawn as segments, letters as blocks), for code pictures.
std::string CodePicturePng(const std::string& digits);
// A small PNG portrait (head picture of a QR scanner).
std::string PortraitPng(int seed);
// A picture of format (png, jpeg, gif, bmp) whose header declares width x height and which holds
// no pixel data: what a server whose picture would make the decoder allocate sends.
std::string DeclaredSizePicture(const std::string& format, int64_t width, int64_t height);

}  // namespace sim
