// The start's desktop shortcut and its two internet settings on the registry hives, as tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/DesktopEntry.h"
#include "app/InternetSettings.h"
#include "platform/os/Registry.h"
#include "support/StderrCapture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using Root = os::Registry::Root;
using Result = os::Registry::Result;

namespace {

constexpr const char* kZoneMap = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap";
constexpr const char* kConnections = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

using testsupport::StderrCapture;

TEST(IntranetZone, MachineFirstThenUser) {
  {  // both writable: 0 in both, other keys and values of a stored hive stay
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("HKEY_LOCAL_MACHINE.hive"),
                           "[software\\microsoft\\windows\\currentversion\\internet settings\\zonemap]\n"
                           "AutoDetect=dword:00000001\nIntranetName=dword:00000001\n[Other]\nX=hex:01,02\n");
    os::Registry registry(dir.path());
    app::DisableIntranetZoneDetection(registry);
    std::uint32_t v = 7;
    ASSERT_EQ(registry.GetDword(Root::LocalMachine, kZoneMap, "AutoDetect", &v), Result::Ok);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(registry.GetDword(Root::LocalMachine, kZoneMap, "IntranetName", &v), Result::Ok);
    EXPECT_EQ(v, 1u);
    std::vector<std::uint8_t> other;
    ASSERT_EQ(registry.GetBinary(Root::LocalMachine, "Other", "X", &other, 16), Result::Ok);
    EXPECT_EQ(other, (std::vector<std::uint8_t>{1, 2}));
    ASSERT_EQ(registry.GetDword(Root::CurrentUser, kZoneMap, "AutoDetect", &v), Result::Ok);
    EXPECT_EQ(v, 0u);
  }
  {  // the machine hive cannot be written (as for a candidate who is no administrator): nothing
     // under the user root either
    testsupport::TempDir dir;
    fs::create_directory(dir.File("HKEY_LOCAL_MACHINE.hive"));
    os::Registry registry(dir.path());
    app::DisableIntranetZoneDetection(registry);
    EXPECT_FALSE(fs::exists(dir.File("HKEY_CURRENT_USER.hive")));
    EXPECT_FALSE(registry.KeyExists(Root::CurrentUser, kZoneMap));
  }
}

TEST(ProxyAutoDetection, FlagsByteTable) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stored;    // empty: no value
    std::vector<std::uint8_t> expected;  // of both values afterwards; empty: unchanged, no copy
    const char* debugOutput;
  };
  std::vector<std::uint8_t> base = {0x46, 0, 0, 0, 0x11, 0, 0, 0, 9, 0, 0, 0, 0xAA};
  auto with = [&](std::uint8_t flags) {
    auto b = base;
    b[8] = flags;
    return b;
  };
  const Case cases[] = {
      {"flags 9 -> 1", with(9), with(1), "\r\n取消自动检测\r\n"},
      {"flags 0x0f -> 0x07", with(0x0f), with(0x07), "\r\n取消自动检测\r\n"},
      {"flags 8 stays", with(8), {}, ""},
      {"flags 1 stays", with(1), {}, ""},
      {"8 bytes only", {1, 2, 3, 4, 5, 6, 7, 9}, {}, ""},
      {"no value", {}, {}, "GetLastError 2"},
      {"longer than the buffer", std::vector<std::uint8_t>(1025, 9), {}, "GetLastError 234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    os::Registry registry(dir.path());
    ASSERT_EQ(registry.CreateKey(Root::CurrentUser, kConnections), Result::Ok);
    if (!c.stored.empty()) {
      ASSERT_EQ(registry.SetBinary(Root::CurrentUser, kConnections, "DefaultConnectionSettings", c.stored), Result::Ok);
    }
    StderrCapture err;
    app::DisableProxyAutoDetection(registry);
    EXPECT_EQ(err.Text(), c.debugOutput);
    std::vector<std::uint8_t> now, saved;
    Result current = registry.GetBinary(Root::CurrentUser, kConnections, "DefaultConnectionSettings", &now, 4096);
    Result legacy = registry.GetBinary(Root::CurrentUser, kConnections, "SavedLegacySettings", &saved, 4096);
    if (c.expected.empty()) {
      if (!c.stored.empty()) {
        EXPECT_EQ(now, c.stored);
      }
      EXPECT_EQ(legacy, Result::NotFound);
    } else {
      EXPECT_EQ(current, Result::Ok);
      EXPECT_EQ(now, c.expected);
      EXPECT_EQ(saved, c.expected);
    }
  }
}

// What a desktop reads from the entry: GLib's key file reader (value escapes), the field code
// "%%", then GLib's shell-style argument parser, as launchers do.
struct Parsed {
  std::string name, executable;
};
Parsed ParseEntry(const std::string& file) {
  Parsed p;
  GKeyFile* keys = g_key_file_new();
  if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* name = g_key_file_get_locale_string(keys, "Desktop Entry", "Name", nullptr, nullptr);
    gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
    if (name) p.name = name;
    std::string command = exec ? exec : "";
    for (size_t at = command.find("%%"); at != std::string::npos; at = command.find("%%", at + 1)) command.erase(at, 1);
    gchar** argv = nullptr;
    if (g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr) && argv[0]) p.executable = argv[0];
    g_strfreev(argv);
    g_free(exec);
    g_free(name);
  }
  g_key_file_free(keys);
  return p;
}

TEST(DesktopEntry, ExecIsTheProgramForEveryPath) {
  testsupport::TempDir dir, programs;
  const std::string entry = dir.File("考试客户端.desktop");
  // Programs at paths that need quoting and escaping.
  for (const std::string folder : {"plain", "张三/考试 客户端", "a\"b$c`d\\e%f;g'h"}) {
    const std::string exe = programs.File(folder + "/TavroWebExamSystem");
    SCOPED_TRACE(exe);
    fs::create_directories(programs.File(folder));
    testsupport::WriteFile(exe, "#!/bin/sh\n");
    ::chmod(exe.c_str(), 0755);
    ASSERT_TRUE(app::WriteDesktopEntry(dir.path(), exe));
    Parsed parsed = ParseEntry(entry);
    EXPECT_EQ(parsed.name, "考试客户端");
    EXPECT_EQ(parsed.executable, exe);
    struct stat st {};
    ASSERT_EQ(::stat(entry.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
  }
  // No leftovers of the write.
  size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);
  // No desktop folder: nothing is written, nothing fails loudly.
  EXPECT_FALSE(app::WriteDesktopEntry(dir.File("missing/"), "/opt/x"));
  EXPECT_FALSE(fs::exists(dir.File("missing")));
}

}  // namespace
