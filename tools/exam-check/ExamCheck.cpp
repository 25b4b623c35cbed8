// exam-check: the environment check of the exam client, for the people who prepare exam machines.
//
//   exam-check [--install DIR] [--json]
//
// Runs the ten checks with the installation's settings (DIR, default: the folder of this program,
// which is installed beside the client) through the client's own check runner, and prints one
// line per item as it finishes: name, ✓ or ✗, the hint the candidate would see, seconds taken.
// --json prints one JSON object at the end instead. Exit code 0 only when all ten passed, 1 when
// any failed, 2 for a usage error.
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
    std::printf("%s  %s  %s  %.2f s\n", common::WideToUtf8(checks::CheckItems()[static_cast<size_t>(index)].name).c_str(),
                r.status == checks::kCheckPassed ? "✓" : "✗", common::WideToUtf8(r.hint).c_str(), r.seconds);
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

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--install DIR] [--json]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::string install;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--json") json = true;
    else if (a == "--install" && i + 1 < argc) install = argv[++i];
    else return Usage(argv[0]);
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
