// exam-check against an installation folder of the test whose probes point at the simulator (its
// site root and its SNTP server): one line or one JSON item per check, the client's hints, and an
// exit code that says whether all ten passed.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "checks/CheckItems.h"
#include "common/Strings.h"
#include "platform/desktop/XTestClient.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

using testsupport::TempDir;

namespace {

// Runs the tool (by default without a display: the kit goes offscreen, the desktop layer finds no
// X server) and returns its exit code and standard output.
int RunTool(const std::vector<std::string>& args, std::string* out,
            const std::string& environment = "-u DISPLAY QT_QPA_PLATFORM=offscreen",
            const std::string& tool = testsupport::BinDir() + "exam-check") {
  std::string command = tool;
  for (const std::string& a : args) command += " '" + a + "'";
  command = "env " + environment + " " + command + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out->append(buf.data(), n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ExamCheckTool, OneResultPerItemAndAnExitCodeForScripts) {
  testsupport::SimFixture sim;
  ASSERT_TRUE(sim.Running()) << sim.Error();
  ASSERT_GT(sim.SntpPort(), 0);
  TempDir install;
  testsupport::WriteFile(install.File("settings.ini"),
                         "[checks]\nnet_url_1=" + sim.HttpBase() + "/\nnet_url_2=" + sim.HttpBase() +
                             "/\nntp_servers=127.0.0.1:" + std::to_string(sim.SntpPort()) + "\n");
  testsupport::WriteFile(install.File("conflict_software.ini"), "[conflict_software]\n");
  // The installation lacks almost every client file: item 3 fails, so the run cannot pass.

  std::string json;
  EXPECT_EQ(RunTool({"--install", install.path(), "--json"}, &json), 1);
  rapidjson::Document doc;
  doc.Parse(json.c_str());
  ASSERT_TRUE(doc.IsObject()) << json;
  EXPECT_FALSE(doc["passed"].GetBool());
  const auto& items = doc["items"];
  ASSERT_EQ(items.Size(), static_cast<unsigned>(checks::kCheckItemCount));
  for (unsigned i = 0; i < items.Size(); ++i) {
    const auto& item = items[i];
    const auto& expected = checks::CheckItems()[i];
    EXPECT_EQ(item["name"].GetString(), common::WideToUtf8(expected.name));
    EXPECT_EQ(item["passed"].GetBool(), item["status"].GetInt() == 1);
    EXPECT_TRUE(item["status"].GetInt() == 1 || item["status"].GetInt() == 2) << i;
    EXPECT_GE(item["seconds"].GetDouble(), 0.0);
    if (item["passed"].GetBool()) {
      EXPECT_EQ(item["hint"].GetString(), common::WideToUtf8(expected.passedHint)) << i;
    }
  }
  EXPECT_EQ(std::string(items[2]["hint"].GetString()), "未检测到冲突软件运行");
  EXPECT_FALSE(items[3]["passed"].GetBool());
  EXPECT_EQ(std::string(items[3]["hint"].GetString()).rfind("缺失TavroWebExamSystem、", 0), 0u)
      << items[3]["hint"].GetString();
  // Without a display no keyboard hook can be installed.
  EXPECT_EQ(std::string(items[5]["hint"].GetString()), "检测到多个键盘,已屏蔽快捷键");
  // The network item decides whether the clock was asked: the simulator saw both, or neither.
  const bool network = items[0]["passed"].GetBool();
  EXPECT_EQ(!sim.Events("/").empty(), network);
  EXPECT_EQ(!sim.Events("sntp").empty(), network);
  EXPECT_EQ(std::string(items[1]["hint"].GetString()),
            network ? "检测电脑时间与北京时间一致" : "无网络环境,无法检测时间,请检查网络后重试");

  // The text form: ten lines in check order, each with its mark and hint.
  std::string text;
  EXPECT_EQ(RunTool({"--install", install.path()}, &text), 1);
  std::vector<std::string> lines;
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find('\n', p);
    lines.push_back(text.substr(p, e - p));
    p = e == std::string::npos ? text.size() : e + 1;
  }
  ASSERT_EQ(lines.size(), static_cast<size_t>(checks::kCheckItemCount)) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(common::WideToUtf8(checks::CheckItems()[i].name) + "  ", 0), 0u) << lines[i];
    const bool passed = items[static_cast<unsigned>(i)]["passed"].GetBool();
    EXPECT_NE(lines[i].find(passed ? "  ✓  " : "  ✗  "), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(" s"), std::string::npos) << lines[i];
  }
  std::string usage;
  EXPECT_EQ(RunTool({"--bogus"}, &usage), 2);
}

// The keyboard item on a desktop (Xvfb + openbox with its default bindings, which hold some 80
// of the passive grabs): it asks whether the exam window's lock can be held, so it passes there,
// and fails while another client holds the keyboard and in a Wayland session, with the reason in
// hook.txt. The tool runs from the installation folder, so its logs are that folder's.
TEST(ExamCheckTool, KeyboardItemAsksWhetherTheLockCanBeHeld) {
  testsupport::XvfbFixture desktop(testsupport::XvfbFixture::WindowManager::Openbox);
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  struct Case {
    const char* what;
    std::string environment;
    bool holdKeyboard;
    bool passes;
    const char* reason;
  } cases[] = {
      {"openbox", "", false, true,
       "grab held, taken again after a map; the window manager Openbox answered _NET_WM_STATE"},
      {"another client's active grab", "", true, false, "the keyboard is held by another client (AlreadyGrabbed)"},
      {"wayland session", "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0", false, false,
       "Wayland session (XDG_SESSION_TYPE=wayland)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir install;
    std::filesystem::copy_file(testsupport::BinDir() + "exam-check", install.File("exam-check"));
    // Nothing answers on port 9: the network items fail at once, the keyboard item is the point.
    testsupport::WriteFile(
        install.File("settings.ini"),
        "[checks]\nnet_url_1=http://127.0.0.1:9/\nnet_url_2=http://127.0.0.1:9/\nntp_servers=127.0.0.1:9\n");
    XTestClient holder;
    if (c.holdKeyboard) {
      holder.CreateWindow(0, 0, 40, 40);
      ASSERT_EQ(holder.GrabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    }
    std::string json;
    EXPECT_EQ(RunTool({"--json"}, &json,
                      "-u WAYLAND_DISPLAY DISPLAY=" + desktop.display() + " XDG_SESSION_TYPE=x11 " + c.environment,
                      install.File("exam-check")),
              1);
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    ASSERT_TRUE(doc.IsObject()) << json;
    const auto& keyboard = doc["items"][checks::kKeyboardItem];
    EXPECT_EQ(keyboard["passed"].GetBool(), c.passes);
    EXPECT_EQ(keyboard["hint"].GetString(),
              common::WideToUtf8(c.passes ? checks::CheckItems()[checks::kKeyboardItem].passedHint
                                          : checks::CheckItems()[checks::kKeyboardItem].failedHint));
    EXPECT_LT(keyboard["seconds"].GetDouble(), 3.0);
    std::string hook;
    for (const auto& e : std::filesystem::directory_iterator(install.File("log")))
      if (e.path().string().find("hook.txt") != std::string::npos) hook += testsupport::ReadFile(e.path().string());
    EXPECT_NE(hook.find(std::string("ProbeKeyboardLock],holds:[") + (c.passes ? "1" : "0") + "],reason:[" + c.reason),
              std::string::npos)
        << hook;
    if (c.passes) {
      // The passive grabs are still taken and what openbox holds is still logged; it fails nothing.
      EXPECT_NE(hook.find("refused:["), std::string::npos) << hook;
    }
  }
}
