// exam-check: the environment check of the exam client, for the people who prepare exam machines.
//
//   exam-check [--install DIR] [--json]
//
// Runs the ten checks with the installation's settings (DIR, default: the folder of this program,
// which is installed beside the client) through the client's own check runner, and prints one
// line per item as it finishes: name (in the locale's language), ✓ or ✗, the hint the candidate
// would see (the client's own text), seconds taken. --json prints one JSON object at the end
// instead (the client's item names). Exit code 0 only when all ten passed, 1 when any failed, 2
// for a usage error. Command-line conventions: tools/cli/ToolCli.h.
#include <QtGlobal>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "checks/CheckItems.h"
#include "cli/ToolCli.h"
#include "checks/EnvironmentCheck.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "face/CFaceDetection.h"
#include "platform/desktop/Desktop.h"
#include "platform/kit/Application.h"
#include "platform/kit/Window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kRunEnded = kit::WM_USER + 1;

struct ItemResult {
  int status = 0;
  std::wstring hint;
  double seconds = 0;
};

// Hears the runner (worker thread) and ends the tool's loop when the run is over.
class Reporter final : public kit::Window, public checks::CExamCheckControllerDelegate {
 public:
  Reporter(checks::EnvironmentCheck& check, desktop::Desktop& desktop, bool json)
      : check_(check), desktop_(desktop), json_(json) {}

  void LockShortcutKeys() override {
    check_.invoker().Post([this] { desktop_.EnableKeyboardHook(true); });
  }
  void OnCheckProgress(int finished, int next, int status, const std::wstring& hint) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = Clock::now();
    if (status != 0 && finished >= 0 && finished < checks::kCheckItemCount) {
      ItemResult& r = results_[static_cast<size_t>(finished)];
      r.status = status;
      r.hint = hint;
      r.seconds = std::chrono::duration<double>(now - started_).count();
      if (!json_) PrintLine(finished, r);
    }
    started_ = now;
    (void)next;
  }
  void OnCheckFinished(bool allPassed) override {
    allPassed_ = allPassed;
    kit::PostMessage(handle(), kRunEnded);
  }

  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id == kRunEnded) {
      kit::EndModalLoop(handle(), 1);
      return 0;
    }
    return kit::Window::HandleMessage(msg);
  }

  bool AllPassed() const { return allPassed_; }
  std::string Json() const {
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    w.StartObject();
    w.Key("passed");
    w.Bool(allPassed_);
    w.Key("items");
    w.StartArray();
    for (int i = 0; i < checks::kCheckItemCount; ++i) {
      const ItemResult& r = results_[static_cast<size_t>(i)];
      w.StartObject();
      w.Key("index");
      w.Int(i);
      w.Key("name");
      w.String(common::WideToUtf8(checks::CheckItems()[static_cast<size_t>(i)].name).c_str());
      w.Key("passed");
      w.Bool(r.status == checks::kCheckPassed);
      w.Key("status");
      w.Int(r.status);
      w.Key("hint");
      w.String(common::WideToUtf8(r.hint).c_str());
      w.Key("seconds");
      w.Double(r.seconds);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return sb.GetString();
  }

 private:
  static void PrintLine(int index, const ItemResult& r) {
    // The item names of an English desktop; the hint stays the text the candidate sees.
    static const char* const kEnglishNames[checks::kCheckItemCount] = {
        "Network", "Clock",    "Conflicting programs", "Client files", "Virtual machine", "Keyboard", "Virtual cameras",
        "Camera",  "Monitors", "Remote desktop"};
    const std::string name = toolcli::Chinese()
                                 ? common::WideToUtf8(checks::CheckItems()[static_cast<size_t>(index)].name)
                                 : kEnglishNames[index];
    const bool passed = r.status == checks::kCheckPassed;
    std::printf("%s  %s  %s  %.2f s\n", name.c_str(), toolcli::Colour(passed ? "✓" : "✗", passed ? 32 : 31).c_str(),
                common::WideToUtf8(r.hint).c_str(), r.seconds);
    std::fflush(stdout);
  }

  checks::EnvironmentCheck& check_;
  desktop::Desktop& desktop_;
  bool json_;
  std::mutex mutex_;
  Clock::time_point started_ = Clock::now();
  std::vector<ItemResult> results_ = std::vector<ItemResult>(checks::kCheckItemCount);
  bool allPassed_ = false;
};

// Qt's own notices (a missing XDG_RUNTIME_DIR, the platform plugin's warnings) are not the
// administrator's business; an error of Qt's is.
void QtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

constexpr toolcli::Bilingual kHelp = {
    "Usage: %s [--install DIR] [--json]\n"
    "Runs the exam client's environment check (network, clock, conflicting programs, client files,\n"
    "virtual machine, keyboard, virtual cameras, camera, monitors, remote desktop) as the client\n"
    "would before an exam, and prints one line per item: name, result (✓ passed, ✗ failed), the\n"
    "hint the candidate would see, seconds taken.\n"
    "\n"
    "  --install DIR  the client's program folder whose settings.ini and files are checked\n"
    "                 (default: the folder this program is installed in)\n"
    "  --json         one JSON object at the end instead of the lines\n"
    "  --help         this help\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 all items passed, 1 an item failed, 2 wrong command line.\n"
    "Run it on the exam machine, from the candidate's desktop session, as the candidate's account.\n",
    "用法: %s [--install 文件夹] [--json]\n"
    "按考试客户端考前的方式运行环境检测(网络、时间、冲突软件、客户端文件、虚拟机、键盘、\n"
    "虚拟摄像头、摄像头、显示器、远程桌面),每项一行: 名称、结果(✓ 通过, ✗ 未通过)、\n"
    "考生会看到的提示、用时(秒)。\n"
    "\n"
    "  --install 文件夹  要检测的客户端程序文件夹(其中的 settings.ini 和文件)\n"
    "                   (默认: 本程序所在的文件夹)\n"
    "  --json           结束时输出一个 JSON 对象,代替逐行输出\n"
    "  --help           显示本帮助\n"
    "  --version        显示版本\n"
    "\n"
    "退出状态: 0 全部通过, 1 有未通过的项, 2 命令行有误。\n"
    "请在考试机上、以考生的帐户在其桌面会话中运行。\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto done = toolcli::Start(argc, argv, kHelp)) return *done;
  std::string install;
  bool json = false;
  toolcli::Args args(argc, argv);
  while (args.Next()) {
    if (args.Is("--json")) {
      if (!args.Flag()) return toolcli::kUsage;
      json = true;
    } else if (args.Is("--install")) {
      if (!args.Value(&install)) return toolcli::kUsage;
      if (install.empty())
        return toolcli::UsageError(toolcli::Text("--install needs a folder", "--install 需要一个文件夹"));
      const std::string problem = toolcli::FolderProblem(install);
      if (!problem.empty()) return toolcli::Fail(toolcli::kUsage, problem);
    } else {
      return args.Unknown();
    }
  }
  // No window is shown: without a display the kit runs offscreen (the desktop layer has its own
  // connection to the X server when there is one).
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  checks::SystemProbesConfig config;
  if (!install.empty()) {
    if (install.back() != '/') install += '/';
    common::Settings::Instance().LoadFrom(common::Utf8ToWide(install + "settings.ini"));
  }
  config = checks::SystemProbesConfig::FromSettings();
  if (!install.empty()) config.exeDir = common::Utf8ToWide(install);
  // The camera's own open test, as in the client.
  config.openCamera = [](int index, const std::atomic<bool>& stop) {
    face::CFaceDetection camera;
    return camera.IsCanOpenCamera(index, stop);
  };

  qInstallMessageHandler(QtMessages);
  int qtArgc = 1;
  kit::Application app(qtArgc, argv);
  std::unique_ptr<desktop::Desktop> desktop = desktop::CreateDesktop();
  int code = 1;
  {
    checks::EnvironmentCheck check(*desktop, config);
    Reporter reporter(check, *desktop, json);
    reporter.Create();
    check.controller().SetDelegate(&reporter);
    check.controller().Start();
    kit::RunModalLoop(reporter.handle());
    check.controller().Stop();
    check.controller().SetDelegate(nullptr);
    desktop->RemoveKeyboardHook();
    if (json) std::printf("%s\n", reporter.Json().c_str());
    code = reporter.AllPassed() ? 0 : 1;
    reporter.Destroy();
  }
  return code;
}
