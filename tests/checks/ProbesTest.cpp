// The environment probes against fixture trees (sysfs, DMI, /proc), a loopback SNTP responder of
// the test, child processes started by the test and the simulated platform's site.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "checks/CameraDeviceRegistry.h"
#include "checks/ClockProbe.h"
#include "checks/ConflictSoftwareProbe.h"
#include "checks/NetworkProbe.h"
#include "checks/RemoteSessionProbe.h"
#include "checks/VirtualMachineProbe.h"
#include "common/Strings.h"
#include "platform/devices/PresentDevices.h"
#include "platform/os/Os.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace checks;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// ---- network ----

struct AdapterCase {
  const char* what;
  const char* driver;  // null: no device behind the interface
  const char* mac;
  const char* ip;  // null: no IPv4 address
  bool usable;
};

// One interface of a fixture sysfs tree, as the kernel lays it out: a device folder with its
// driver link, and the class entry pointing at it.
void AddInterface(const std::string& root, const std::string& name, const char* driver, const std::string& mac) {
  const std::string dir = root + "sys/class/net/" + name + "/";
  fs::create_directories(dir);
  WriteFile(dir + "address", mac + "\n");
  WriteFile(dir + "type", "1\n");
  if (!driver) return;
  const std::string device = root + "sys/devices/pci0000:00/" + name + "/";
  fs::create_directories(device);
  fs::create_directories(root + "sys/bus/pci/drivers/" + driver);
  fs::create_symlink(root + "sys/bus/pci/drivers/" + driver, device + "driver");
  fs::create_symlink(device, dir + "device");
}

TEST(NetworkProbe, WhichAdaptersCount) {
  const AdapterCase cases[] = {
      {"physical card", "e1000e", "3c:52:82:11:22:33", "192.168.1.10", true},
      {"driver named Virtual", "Virtual_Ethernet", "3c:52:82:11:22:34", "192.168.1.11", false},
      {"driver named vIrTuAl", "hv_vIrTuAl_nic", "3c:52:82:11:22:35", "192.168.1.12", false},
      {"VMware prefix 00-50-56", "e1000", "00:50:56:aa:bb:cc", "192.168.1.13", false},
      {"VirtualBox prefix 08-00-27", "e1000", "08:00:27:aa:bb:cc", "192.168.1.14", false},
      {"only 0.0.0.0", "e1000e", "3c:52:82:11:22:36", nullptr, false},
      {"no device behind (bridge, veth, tun)", nullptr, "3c:52:82:11:22:37", "172.17.0.1", false},
  };
  for (const AdapterCase& c : cases) {
    TempDir root;
    AddInterface(root.path(), "eth0", c.driver, c.mac);
    std::map<std::string, std::vector<devices::AdapterAddress>> addresses;
    if (c.ip) addresses["eth0"] = {{c.ip, "255.255.255.0", "0.0.0.0"}};
    const auto adapters = devices::ListNetworkAdapters(root.path(), addresses);
    ASSERT_EQ(adapters.size(), 1u) << c.what;
    EXPECT_EQ(UsableAdapters(adapters).size(), c.usable ? 1u : 0u) << c.what;
    if (c.usable) {
      EXPECT_EQ(adapters[0].mac, "3C-52-82-11-22-33");
    }
  }
}

// sysfs's address text becomes "XX-XX-..."; one that is not hex pairs gives no hardware address
// (the fuzzer's tree had "00:0" and bytes of every kind there).
TEST(NetworkProbe, AHardwareAddressIsHexPairsOrNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"3c:52:82:11:22:33", "3C-52-82-11-22-33"},
      {"80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:bc:de",
       "80-00-02-08-FE-80-00-00-00-00-00-00-00-02-C9-03-00-0A-BC-DE"},
      {"00:0", ""},
      {"3c:52:82:11:22:3", ""},
      {"zz:zz:zz:zz:zz:zz", ""},
      {"3c-52-82-11-22-33", ""},
      {":", ""},
      {"3c:52:82:11:22:33:", ""},
  };
  for (const auto& [sysfs, shown] : cases) {
    TempDir root;
    AddInterface(root.path(), "eth0", "e1000e", sysfs);
    const auto adapters = devices::ListNetworkAdapters(root.path(), {});
    ASSERT_EQ(adapters.size(), 1u) << sysfs;
    EXPECT_EQ(adapters[0].mac, shown) << sysfs;
  }
}

TEST(NetworkProbe, OnlyVirtualAdaptersMeanNoTrafficElseFirstThenSecondAddress) {
  testsupport::SimFixture sim;
  ASSERT_TRUE(sim.Running()) << sim.Error();
  TempDir root;
  AddInterface(root.path(), "vmnet1", "e1000", "00:0c:29:01:02:03");
  AddInterface(root.path(), "docker0", nullptr, "02:42:ac:11:00:01");
  AddInterface(root.path(), "eth0", "e1000e", "3c:52:82:11:22:33");

  NetworkProbeOptions o;
  o.sysRoot = root.path();
  o.addresses = std::map<std::string, std::vector<devices::AdapterAddress>>{
      {"vmnet1", {{"192.168.56.1", "255.255.255.0", "0.0.0.0"}}},
      {"docker0", {{"172.17.0.1", "255.255.0.0", "0.0.0.0"}}}};
  o.firstUrl = sim.HttpBase() + "/";
  o.secondUrl = sim.HttpBase() + "/";
  EXPECT_FALSE(NetworkProbe(o));  // eth0 has no address, the others are virtual
  EXPECT_TRUE(sim.Events("/").empty());

  (*o.addresses)["eth0"] = {{"192.168.1.10", "255.255.255.0", "0.0.0.0"}};
  const testsupport::RefusingPort refusing;
  ASSERT_GT(refusing.port(), 0);
  o.firstUrl = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
  EXPECT_TRUE(NetworkProbe(o));
  const auto events = sim.Events("/");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].method, "GET");
  EXPECT_EQ(events[0].headers.at("User-Agent"), "TavroWebExamSystem/1.0");
  EXPECT_EQ(events[0].headers.at("Cache-Control"), "no-cache");

  o.secondUrl = o.firstUrl;
  EXPECT_FALSE(NetworkProbe(o));
}

TEST(NetworkProbe, AnyAnswerOfTheSiteCountsAndASilentOneDoesNot) {
  testsupport::SimFixture sim;
  ASSERT_TRUE(sim.Running()) << sim.Error();
  TempDir root;
  AddInterface(root.path(), "eth0", "e1000e", "3c:52:82:11:22:33");
  NetworkProbeOptions o;
  o.sysRoot = root.path();
  o.addresses = std::map<std::string, std::vector<devices::AdapterAddress>>{
      {"eth0", {{"192.168.1.10", "255.255.255.0", "0.0.0.0"}}}};
  o.firstUrl = o.secondUrl = sim.HttpBase() + "/";
  o.requestTimeoutMs = 600;
  struct Case {
    testsupport::SimFault fault;
    bool opened;
  };
  const Case cases[] = {
      {{.mode = "status", .status = 500}, true},    // an error page is still an answer
      {{.mode = "redirect"}, true},                 // not followed: the 302 answered
      {{.mode = "drop"}, true},                     // headers came, then the connection went
      {{.mode = "huge"}, true},                     // the body is never read
      {{.mode = "delay", .delayMs = 2500}, false},  // nothing within the limit, both times
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sim.SetFault("/", c.fault));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NetworkProbe(o), c.opened) << c.fault.mode;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.fault.mode;
    ASSERT_TRUE(sim.ClearFaults());
  }
}

// ---- clock ----

// How a test server fills its reply's originate time stamp.
enum class Originate {
  Echo,          // the request's transmit time stamp, as a server does
  Other,         // another time stamp (5 h later): a reply to somebody else, or forged
  OtherThenEcho  // first such a reply, 5 h off, then the genuine one
};

// An SNTP server of the test on loopback UDP: answers with its clock moved by offsetSeconds, in
// replySize bytes (0: never answers); counts what it received and keeps the last request.
class SntpResponder {
 public:
  explicit SntpResponder(int offsetSeconds, size_t replySize = 48, Originate originate = Originate::Echo)
      : offset_(offsetSeconds), size_(replySize), originate_(originate) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SntpResponder() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  SntpServer Server() const { return {"127.0.0.1", static_cast<std::uint16_t>(port_)}; }
  int Received() const { return received_; }
  std::vector<std::uint8_t> LastRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }

 private:
  static void PutTime(std::uint8_t* p, std::int64_t unixMicros) {
    const std::uint32_t s = htonl(static_cast<std::uint32_t>(unixMicros / 1000000 + kNtpEpochOffsetSeconds));
    const std::uint32_t f =
        htonl(static_cast<std::uint32_t>((static_cast<std::uint64_t>(unixMicros % 1000000) << 32) / 1000000));
    std::memcpy(p, &s, 4);
    std::memcpy(p + 4, &f, 4);
  }
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      std::uint8_t buf[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        last_.assign(buf, buf + n);
      }
      ++received_;
      if (size_ == 0 || n < 48) continue;
      constexpr std::int64_t kFiveHours = 5LL * 3600 * 1000000;
      auto send = [&](bool echo, std::int64_t offsetMicros) {
        std::uint8_t reply[64] = {};
        reply[0] = 0x1C;
        std::memcpy(reply + 24, buf + 40, 8);
        if (!echo) {  // the seconds 5 h later
          std::uint32_t seconds;
          std::memcpy(&seconds, reply + 24, 4);
          seconds = htonl(ntohl(seconds) + 5 * 3600);
          std::memcpy(reply + 24, &seconds, 4);
        }
        const std::int64_t now = SystemTime100ns() / 10 + offsetMicros;
        PutTime(reply + 32, now);
        PutTime(reply + 40, now);
        ::sendto(fd_, reply, size_, 0, reinterpret_cast<sockaddr*>(&from), len);
      };
      const std::int64_t offset = std::int64_t{offset_} * 1000000;
      if (originate_ == Originate::Echo) send(true, offset);
      else if (originate_ == Originate::Other) send(false, offset + kFiveHours);
      else {
        send(false, offset + kFiveHours);
        send(true, offset);
      }
    }
  }
  int fd_ = -1;
  int port_ = 0;
  int offset_;
  size_t size_;
  Originate originate_;
  std::atomic<bool> stop_{false};
  std::atomic<int> received_{0};
  std::mutex mutex_;
  std::vector<std::uint8_t> last_;
  std::thread thread_;
};

TEST(ClockProbe, FirstAnsweringServerDecidesWithinSixtySeconds) {
  struct Case {
    const char* what;
    int firstOffset;
    size_t firstSize;
    bool expected;
    bool secondAsked;
  };
  const Case cases[] = {
      {"59 s ahead passes", 59, 48, true, false},
      {"61 s ahead fails though the next server agrees", 61, 48, false, false},
      {"61 s behind fails", -61, 48, false, false},
      {"a 47-byte reply is no answer: the next server decides", 600, 47, true, true},
      {"a 49-byte reply is no answer either", 600, 49, true, true},
  };
  for (const Case& c : cases) {
    SntpResponder first(c.firstOffset, c.firstSize);
    SntpResponder second(0);
    ClockProbeOptions o;
    o.servers = {first.Server(), second.Server()};
    o.receiveTimeout = std::chrono::milliseconds(2000);
    EXPECT_EQ(ClockProbe(o), c.expected) << c.what;
    EXPECT_EQ(first.Received(), 1) << c.what;
    EXPECT_EQ(second.Received(), c.secondAsked ? 1 : 0) << c.what;
  }
}

// A reply is believed only when its originate time stamp is the request's transmit time stamp.
TEST(ClockProbe, AReplyNotMatchingTheRequestIsIgnored) {
  struct Case {
    const char* what;
    Originate originate;
    bool expected;
    bool secondAsked;
  };
  const Case cases[] = {
      {"a reply 5 h off to another request: no answer, the next server decides", Originate::Other, true, true},
      {"a reply 5 h off to another request, then the genuine one", Originate::OtherThenEcho, true, false},
  };
  for (const Case& c : cases) {
    SntpResponder first(0, 48, c.originate);
    SntpResponder second(0);
    ClockProbeOptions o;
    o.servers = {first.Server(), second.Server()};
    o.receiveTimeout = std::chrono::milliseconds(700);
    EXPECT_EQ(ClockProbe(o), c.expected) << c.what;
    EXPECT_EQ(first.Received(), 1) << c.what;
    EXPECT_EQ(second.Received(), c.secondAsked ? 1 : 0) << c.what;
  }
  // Only servers that answer somebody else: no answer at all.
  SntpResponder other(0, 48, Originate::Other);
  ClockProbeOptions o;
  o.servers = {other.Server()};
  o.receiveTimeout = std::chrono::milliseconds(300);
  EXPECT_FALSE(ClockProbe(o));

  std::uint8_t reply[48] = {};
  reply[24] = 0x12;
  reply[31] = 0x34;
  auto parsed = ParseSntpReply(reply, sizeof reply);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->originate, 0x1200000000000034ull);
}

TEST(ClockProbe, RequestLayoutAndSilentServers) {
  SntpResponder silent(0, 0);
  SntpResponder good(0);
  ClockProbeOptions o;
  o.servers = {{"no-such-host.invalid", 123}, silent.Server(), good.Server()};
  o.receiveTimeout = std::chrono::milliseconds(300);
  const std::int64_t before = SystemTime100ns();
  EXPECT_TRUE(ClockProbe(o));
  EXPECT_EQ(silent.Received(), 1);
  const auto req = good.LastRequest();
  ASSERT_EQ(req.size(), 48u);
  EXPECT_EQ(req[0], 0x1B);
  EXPECT_EQ(req[1], 0);
  EXPECT_EQ(req[2], 4);
  EXPECT_EQ(req[3], 0xFA);
  EXPECT_EQ((std::vector<std::uint8_t>(req.begin() + 4, req.begin() + 12)),
            (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1, 0, 0}));
  EXPECT_TRUE(std::all_of(req.begin() + 12, req.begin() + 24, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(req.begin() + 32, req.begin() + 40, [](std::uint8_t b) { return b == 0; }));
  // The send time goes in the transmit time stamp too: the server echoes that one.
  EXPECT_EQ((std::vector<std::uint8_t>(req.begin() + 40, req.end())),
            (std::vector<std::uint8_t>(req.begin() + 24, req.begin() + 32)));
  const std::uint32_t seconds =
      (std::uint32_t{req[24]} << 24) | (std::uint32_t{req[25]} << 16) | (std::uint32_t{req[26]} << 8) | req[27];
  const std::uint32_t fraction =
      (std::uint32_t{req[28]} << 24) | (std::uint32_t{req[29]} << 16) | (std::uint32_t{req[30]} << 8) | req[31];
  const std::int64_t sent = NtpTimestampToTime(seconds, fraction);
  EXPECT_GE(sent, before - 10);
  EXPECT_LE(sent, SystemTime100ns());

  // Nobody answers at all: false, after every address was asked once.
  SntpResponder silent2(0, 0);
  o.servers = {silent.Server(), silent2.Server()};
  EXPECT_FALSE(ClockProbe(o));
  EXPECT_EQ(silent2.Received(), 1);
}

TEST(ClockProbe, TimestampsAndServerList) {
  EXPECT_EQ(NtpTimestampToTime(100, 0), 0);  // before 1970
  EXPECT_EQ(NtpTimestampToTime(static_cast<std::uint32_t>(kNtpEpochOffsetSeconds) + 1, 0x80000000u), 15000000);
  EXPECT_EQ(EstimateTrueTime(0, 110, 120, 30), 30 + (110 + 90) / 2);
  EXPECT_EQ(ParseNtpServers(" 127.0.0.1:1234, pool.ntp.org ,bad:0,x:70000,,y:12a"),
            (std::vector<SntpServer>{{"127.0.0.1", 1234}, {"pool.ntp.org", 123}}));
  EXPECT_EQ(DefaultNtpServers().size(), 24u);
  EXPECT_EQ(DefaultNtpServers().front(), "1.cn.pool.ntp.org");
}

// ---- conflicting software ----

struct Child {
  pid_t pid = -1;
  explicit Child(const std::string& program) {
    std::string err;
    pid = os::Spawn(program, {program, "30"}, &err);
  }
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

std::string CopyOfSleep(const TempDir& dir, const std::string& name) {
  fs::create_directories(dir.File("bin"));
  const std::string path = dir.File("bin/" + name);
  fs::copy_file("/bin/sleep", path);
  return path;
}

bool WaitUntilRunning(const std::string& fileName) {
  for (int i = 0; i < 200; ++i) {
    for (const RunningProcess& p : ListRunningProcesses())
      if (p.RunsFile(fileName)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ConflictingSoftware, RunningListedProgramsAreNamedOnceEach) {
  TempDir dir;
  const std::string viewer = CopyOfSleep(dir, "remoteview");
  const std::string caster = CopyOfSleep(dir, "screencast");
  const std::string idle = CopyOfSleep(dir, "idletool");
  Child a(viewer), b(caster), c(caster);
  ASSERT_TRUE(WaitUntilRunning("remoteview"));
  ASSERT_TRUE(WaitUntilRunning("screencast"));
  const std::string inventory = dir.File("conflict_software.ini");
  WriteFile(inventory,
            "; test inventory\n[conflict_software]\n"
            "远程查看=" +
                viewer +
                "\n"
                "NotInstalled=" +
                dir.File("missing/remoteview") +
                "\n"  // a file that is not there
                "IdleTool=" +
                idle +
                "\n"  // there, not running
                "ScreenCast=\"" +
                caster +
                "\"\n"
                "RemoteView=" +
                dir.File("bin/RemoteView") + "\n");  // other case: not that file
  const ProbeVerdict v = ConflictingSoftwareProbe(common::Utf8ToWide(inventory));
  EXPECT_EQ(v.status, kCheckFailed);
  EXPECT_EQ(common::WideToUtf8(v.hint), "检测到正在运行远程查看、ScreenCast,请退出后重试");
}

TEST(ConflictingSoftware, InventoryStates) {
  TempDir dir;
  const ProbeVerdict missing = ConflictingSoftwareProbe(common::Utf8ToWide(dir.File("conflict_software.ini")));
  EXPECT_EQ(missing, (ProbeVerdict{kCheckFailed, L"检测异常"}));
  WriteFile(dir.File("other.ini"), "[something_else]\nA=/bin/sh\n");
  EXPECT_EQ(ConflictingSoftwareProbe(common::Utf8ToWide(dir.File("other.ini"))),
            (ProbeVerdict{kCheckFailed, L"检测异常"}));
  WriteFile(dir.File("empty.ini"), "[conflict_software]\n");
  EXPECT_EQ(ConflictingSoftwareProbe(common::Utf8ToWide(dir.File("empty.ini"))),
            (ProbeVerdict{kCheckPassed, L"未检测到冲突软件运行"}));
  // The inventory delivered with the installation parses and names the remote-control programs.
  const auto delivered =
      ParseConflictInventory(testsupport::ReadFile(testsupport::SourceDir() + "/src/checks/conflict_software.ini"));
  ASSERT_TRUE(delivered.has_value());
  std::vector<std::wstring> names;
  for (const auto& p : *delivered) names.push_back(p.displayName);
  for (const wchar_t* expected : {L"AnyDesk", L"TeamViewer", L"RustDesk", L"x11vnc", L"OBS Studio"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << common::WideToUtf8(expected);
}

// ---- virtual machine ----

TEST(VirtualMachine, HypervisorsByDmiOrTheProcessorBit) {
  struct Case {
    const char* vendor;
    const char* product;
    bool cpuBit;
    bool expected;
  };
  const Case cases[] = {
      {"VMware, Inc.", "VMware Virtual Platform", false, true},
      {"innotek GmbH", "VirtualBox", false, true},
      {"QEMU", "Standard PC (Q35 + ICH9, 2009)", false, true},
      {"Microsoft Corporation", "Virtual Machine", false, true},
      {"LENOVO", "20XW0055CD", false, false},
      {"Microsoft Corporation", "Surface Laptop 4", false, false},
      {"LENOVO", "20XW0055CD", true, true},
  };
  for (const Case& c : cases) {
    TempDir root;
    fs::create_directories(root.File("sys/class/dmi/id"));
    WriteFile(root.File("sys/class/dmi/id/sys_vendor"), std::string(c.vendor) + "\n");
    WriteFile(root.File("sys/class/dmi/id/product_name"), std::string(c.product) + "\n");
    EXPECT_EQ(VirtualMachineProbe(root.path(), c.cpuBit), c.expected) << c.vendor << " / " << c.product;
  }
}

// ---- remote session ----

TEST(RemoteSession, ForwardedDisplaysAndRemoteXServers) {
  auto proc = [](std::vector<std::string> args) {
    RunningProcess p;
    p.args = std::move(args);
    return p;
  };
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::vector<RunningProcess> processes;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"local display", {{"DISPLAY", ":0"}}, {proc({"/usr/lib/xorg/Xorg", ":0", "vt2"})}, false},
      {"Xvfb", {{"DISPLAY", ":99"}}, {proc({"Xvfb", ":99", "-screen", "0", "1280x1024x24"})}, false},
      {"SSH forwarding", {{"DISPLAY", "localhost:10.0"}}, {}, true},
      {"display of another host", {{"DISPLAY", "192.168.1.5:0"}}, {}, true},
      {"unix socket form is local", {{"DISPLAY", "unix:0"}}, {}, false},
      {"xrdp session", {{"DISPLAY", ":10"}, {"XRDP_SESSION", "1"}}, {}, true},
      {"VNC server of this display",
       {{"DISPLAY", ":1"}},
       {proc({"/usr/bin/Xtigervnc", ":1", "-rfbport", "5901"})},
       true},
      {"VNC server of another display", {{"DISPLAY", ":0"}}, {proc({"/usr/bin/Xtigervnc", ":1"})}, false},
      {"Xorg for xrdp",
       {{"DISPLAY", ":10.0"}},
       {proc({"/usr/lib/xorg/Xorg", ":10", "-config", "xrdp/xorg.conf"})},
       true},
  };
  for (const Case& c : cases) {
    auto env = [&](const std::string& name) {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(RemoteSessionProbe(env, c.processes), c.expected) << c.what;
  }
}

// ---- cameras ----

void AddVideoNode(const std::string& root, int n, const std::string& name) {
  const std::string entry = "video" + std::to_string(n);
  const std::string dev = "81:" + std::to_string(n);
  const std::string dir = root + "sys/class/video4linux/" + entry + "/";
  fs::create_directories(dir);
  WriteFile(dir + "name", name + "\n");
  WriteFile(dir + "dev", dev + "\n");
  WriteFile(dir + "uevent", "MAJOR=81\nMINOR=" + std::to_string(n) + "\nDEVNAME=" + entry + "\n");
  fs::create_directories(root + "dev");
  WriteFile(root + "dev/" + entry, "");
  fs::create_directories(root + "run/udev/data");
  WriteFile(root + "run/udev/data/c" + dev, "E:ID_V4L_VERSION=2\nE:ID_V4L_CAPABILITIES=:capture:\n");
}

void AddUsbDevice(const std::string& root, const std::string& busId, const std::string& product) {
  const std::string dir = root + "sys/bus/usb/devices/" + busId + "/";
  fs::create_directories(dir);
  WriteFile(dir + "product", product + "\n");
}

TEST(CameraRegistry, SoftwareCameraIsVirtualAndLeavesAGap) {
  TempDir root;
  AddVideoNode(root.path(), 0, "Dummy video device (0x0000)");  // v4l2loopback
  AddVideoNode(root.path(), 2, "Integrated Camera: Integrated C");
  AddUsbDevice(root.path(), "1-5", "Integrated Camera");
  AddUsbDevice(root.path(), "1-6", "USB Receiver");
  AddUsbDevice(root.path(), "usb1", "xHCI Host Controller");
  CameraDeviceRegistry registry;
  ASSERT_TRUE(registry.Refresh(root.path()));
  EXPECT_EQ(registry.Cameras(), (std::map<int, std::string>{{1, "Integrated Camera: Integrated C"}}));
  EXPECT_EQ(registry.VirtualCameras(), std::vector<std::string>{"Dummy video device (0x0000)"});

  // Nothing listed: both empty again.
  TempDir empty;
  EXPECT_FALSE(registry.Refresh(empty.path()));
  EXPECT_TRUE(registry.Cameras().empty());
  EXPECT_TRUE(registry.VirtualCameras().empty());
}

TEST(CameraRegistry, CaptureNamesAndTheirUsbTwins) {
  const std::string longProduct = "HD Pro Webcam C920 with Stereo Microphones";
  struct Case {
    std::string capture, present;
    bool same;
  };
  const Case cases[] = {
      {"USB2.0 HD UVC WebCam", "USB2.0 HD UVC WebCam", true},
      {"Integrated Camera: Integrated C", "Integrated Camera", true},
      {longProduct.substr(0, 31), longProduct, true},
      {"Integrated Camera 2", "Integrated Camera", false},
      {"Integrated", "Integrated Camera", false},
      {"Dummy video device (0x0000)", "Integrated Camera", false},
  };
  for (const Case& c : cases) EXPECT_EQ(devices::NamesSameDevice(c.capture, c.present), c.same) << c.capture;
}

}  // namespace
