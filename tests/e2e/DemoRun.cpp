// demo-run: the scripted exam of `make demo` on a machine without a display. It runs the real
// program from the demo's installation folder on the end-to-end harness's private desktop (Xvfb
// with openbox and a compositing manager, a panel, a session bus, IBus with Debian's pinyin
// engine, prosody, the simulated platform, the blink clip as the camera) and walks one candidate
// through the exam, one stage at a time. Every stage has a hard limit; a failed stage is reported
// and the run goes on where the next stage still makes sense, else ends. It prints the table of
// stages at the end and exits 1 when a stage failed.
//
//   demo-run --install DIR --shots DIR [--check] [--docs DIR]   (--docs: the README's pictures)
//   demo-run --camera-for DIR   only the recorded camera: the blink clip and its device tree in
//                               DIR/camera/, and DIR/settings.ini's [camera] pointing at them (the
//                               demo with a display)
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/E2eFixture.h"
#include "support/SimCloudStore.h"
#include "support/face/E2eCamera.h"

using namespace std::chrono_literals;
using testsupport::E2eFixture;
using testsupport::XWindow;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Stage {
  std::string name;
  std::string outcome;  // "passed", "failed: …", "skipped (…)"
  double seconds = 0;
};

class Demo {
 public:
  Demo(E2eFixture& e2e, std::string shots, std::string docs)
      : e2e_(e2e), shots_(std::move(shots)), docs_(std::move(docs)) {}

  // Runs one stage: body returns "" when it passed, else what went wrong. A stage that throws
  // counts as failed. The limit is each wait's own (E2eFixture's waits never hang).
  bool Run(const std::string& name, const std::function<std::string()>& body) {
    std::printf("demo: stage %-28s ...\n", name.c_str());
    std::fflush(stdout);
    auto start = Clock::now();
    std::string problem;
    try {
      problem = body();
    } catch (const std::exception& e) {
      problem = e.what();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::string outcome = problem.empty()                  ? "passed"
                          : problem.rfind("skip:", 0) == 0 ? "skipped (" + problem.substr(5) + ")"
                                                           : "failed: " + problem;
    stages_.push_back({name, outcome, seconds});
    Shot(name, outcome == "passed" || name == "environment check");
    std::printf("demo: stage %-28s %s (%.1f s)\n", name.c_str(), stages_.back().outcome.c_str(), seconds);
    std::fflush(stdout);
    return outcome.rfind("failed", 0) != 0;
  }
  void Skip(const std::string& name, const std::string& why) {
    stages_.push_back({name, "skipped (" + why + ")", 0});
    std::printf("demo: stage %-28s skipped (%s)\n", name.c_str(), why.c_str());
  }

  // The whole screen now as shots/NN-name.png (the demo's compositing manager draws translucent
  // windows onto it, as a candidate sees them).
  // forDocs: the picture may also be one of the README's (a stage that did not pass never is,
  // except the environment check, whose window shows what failed).
  // crop: the README's picture is that part of the screen at its own size (a small window in
  // its place) instead of the whole screen made smaller.
  void Shot(const std::string& name, bool forDocs = true, std::chrono::milliseconds settle = 800ms,
            const QRect& crop = QRect()) {
    // A page or window that has just come is painted a moment later: the picture waits for it.
    std::this_thread::sleep_for(settle);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shotCount_);
    std::string file = name;
    std::replace(file.begin(), file.end(), ' ', '-');
    QImage image = e2e_.ScreenImage();
    if (image.isNull()) return;
    image.save(QString::fromStdString(shots_ + prefix + file + ".png"), "PNG", 9);
    // The README's pictures: the main stages, 640 pixels wide.
    static const std::vector<std::pair<std::string, std::string>> kDocs = {
        {"exam page", "exam-window"},         {"environment check", "environment-check"}, {"face window", "face-check"},
        {"monitor window", "monitor-window"}, {"proctor alert shown", "proctor-alert"},   {"page log-out", "login"},
        {"verification code", "verification"}};
    for (const auto& [stage, doc] : kDocs) {
      if (!forDocs || docs_.empty() || stage != name) continue;
      QImage picture = crop.isValid() ? image.copy(crop.intersected(image.rect())) : image;
      if (picture.width() > 640) picture = picture.scaledToWidth(640, Qt::SmoothTransformation);
      picture.save(QString::fromStdString(docs_ + doc + ".png"), "PNG", 9);
    }
  }

  int Table() const {
    bool failed = false;
    std::printf("\n%-30s %-60s %8s\n", "stage", "outcome", "seconds");
    for (const Stage& s : stages_) {
      std::printf("%-30s %-60s %8.1f\n", s.name.c_str(), s.outcome.c_str(), s.seconds);
      failed = failed || s.outcome.rfind("failed", 0) == 0;
    }
    return failed ? 1 : 0;
  }

 private:
  E2eFixture& e2e_;
  std::string shots_, docs_;
  std::vector<Stage> stages_;
  int shotCount_ = 0;
};

bool FullScreen(const XWindow& w) { return w.width >= 1280 && w.height >= 800; }

std::optional<XWindow> ExamWindow(E2eFixture& e2e) {
  for (const XWindow& w : e2e.ProgramWindows())
    if (FullScreen(w)) return w;
  return std::nullopt;
}

// The program's top window when it is over the exam window (an alert, the face window, a prompt;
// the overlays are as large as the screen, so the exam window is told by its id).
std::optional<XWindow> WindowOverTheExam(E2eFixture& e2e, const std::string& examId) {
  auto windows = e2e.ProgramWindows();
  if (windows.size() < 2 || windows.back().id == examId) return std::nullopt;
  bool examBelow = std::any_of(windows.begin(), windows.end() - 1, [&](const XWindow& w) { return w.id == examId; });
  return examBelow ? std::optional<XWindow>(windows.back()) : std::nullopt;
}

// Whether this build could not make a window the program asked for (its area is not built yet).
bool NotBuilt(E2eFixture& e2e, int windowId) {
  return e2e.ProgramLog("CTavroWebExamSystemDlg.txt")
             .find("code:[" + std::to_string(windowId) + "],err:[no window class") != std::string::npos;
}

std::optional<XWindow> WindowOfSize(E2eFixture& e2e, int width, int height) {
  for (const XWindow& w : e2e.ProgramWindows())
    if (w.width == width && w.height == height) return w;
  return std::nullopt;
}

// Types text into the focused window as a keyboard would (xdotool type).
bool Type(E2eFixture& e2e, const std::string& text) {
  std::string cmd = "DISPLAY=" + e2e.display() + " xdotool type --delay 40 '" + text + "'";
  return text.find('\'') == std::string::npos && std::system(cmd.c_str()) == 0;
}

std::string Failed(E2eFixture& e2e) { return e2e.LastWait().empty() ? "not seen" : e2e.LastWait(); }

// The recorded camera for an installation the demo runs on a display: the clip, the tree, and
// the lines of settings.ini's [camera] (added under the section, or with it).
int CameraFor(const std::string& install) {
  try {
    testsupport::E2eCamera camera(install + "/camera");
    testsupport::AddSettings(install + "/settings.ini", camera.Settings());
    std::printf("demo: the camera is the blink clip %s\n", camera.clip.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: no blink clip for the camera: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string install, shots, docs;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--install" && i + 1 < argc) install = argv[++i];
    else if (a == "--shots" && i + 1 < argc) shots = argv[++i];
    else if (a == "--docs" && i + 1 < argc) docs = argv[++i];
    else if (a == "--check") check = true;
    else if (a == "--camera-for" && i + 1 < argc) return CameraFor(fs::absolute(argv[++i]).string());
  }
  if (install.empty() || shots.empty()) {
    std::fprintf(stderr, "usage: demo-run --install DIR --shots DIR [--check] [--docs DIR]\n");
    return 2;
  }
  install = fs::absolute(install).string();
  shots = fs::absolute(shots).string() + "/";
  fs::create_directories(shots);
  if (!docs.empty()) {
    docs = fs::absolute(docs).string() + "/";
    fs::create_directories(docs);
  }

  // The camera: the blink clip, and a device tree with one capture camera for the program's
  // camera listing.
  std::optional<testsupport::E2eCamera> camera;
  try {
    camera.emplace(install + "/camera");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: no blink clip for the camera: %s\n", e.what());
  }

  testsupport::E2eOptions options;
  options.programFolder = install;
  // Debian's pinyin engine for the input-method check, and a compositing manager so that the
  // pictures show the translucent windows.
  options.systemInputMethods = true;
  // DEMO_COMPOSITOR=0: a desktop without one, as light window managers have.
  const char* compositor = std::getenv("DEMO_COMPOSITOR");
  options.compositor = !compositor || std::string(compositor) != "0";
  // The candidate's first native login is answered with a verification demand.
  options.simConfig = {"login.verify_nth=1"};
  if (check) options.simConfig.push_back("start.environment_check=1");
  if (camera) options.settings = camera->Settings();
  std::printf("demo: starting the private desktop (Xvfb + openbox + panel + IBus), prosody and the simulator\n");
  std::fflush(stdout);
  E2eFixture e2e(options);
  Demo demo(e2e, shots, docs);
  if (!e2e.ok()) {
    std::fprintf(stderr, "demo: the demo desktop or servers did not start: %s\n", e2e.error().c_str());
    return 1;
  }
  std::printf("demo: display %s, simulator %s, prosody on port %d\n", e2e.display().c_str(),
              e2e.sim().HttpBase().c_str(), e2e.prosody().port());
  std::printf("demo: the program's logs go to %slog/, its output to %sprogram.log\n", e2e.InstallDir().c_str(),
              e2e.OutputDir().c_str());
  std::fflush(stdout);

  // Each of the first stages in its own picture: the platform answers the unit's login address
  // after 2.5 s (the start window stays up meanwhile), and the web login page is filled in only
  // after its picture.
  testsupport::SimFault slowAddress;
  slowAddress.mode = "delay";
  slowAddress.delayMs = 2500;
  slowAddress.count = 1;
  e2e.sim().SetFault("/cflogin/kskhdunit", slowAddress);
  bool going = demo.Run("start", [&]() -> std::string {
    if (!e2e.StartProgram()) return e2e.error();
    if (!e2e.WaitUntil(
            "a program window", [&] { return !e2e.ProgramWindows().empty(); }, 60s))
      return Failed(e2e);
    return "";
  });
  if (check && going) {
    going = demo.Run("environment check", [&]() -> std::string {
      // The check window runs its ten items; the start goes on to the web login when all passed,
      // else the candidate reads the failures and closes it.
      if (!e2e.WaitPageResult("loaded", "login", 30s)) {
        // What failed, as the check on the command line sees this machine.
        std::string failed, cmd = "DISPLAY=" + e2e.display() + " timeout 60 '" + e2e.InstallDir() +
                                  "exam-check' --install '" + e2e.InstallDir() + "' 2>/dev/null";
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
          char line[1024];
          while (std::fgets(line, sizeof line, p)) {
            std::string text = line;
            size_t mark = text.find("  \u2717");
            if (mark != std::string::npos) failed += (failed.empty() ? "" : ", ") + text.substr(0, mark);
          }
          ::pclose(p);
        }
        return "the start ends at the check window" + (failed.empty() ? std::string() : " (" + failed + ")");
      }
      return "";
    });
  } else if (going) {
    demo.Skip("environment check", "off; DEMO_CHECK=1 turns it on");
  }
  if (going)
    going = demo.Run("web login", [&]() -> std::string {
      if (!e2e.WaitPageResult("loaded", "login", 60s)) return Failed(e2e);
      return "";
    });
  std::string im;
  if (going)
    going = demo.Run("exam page", [&]() -> std::string {
      e2e.PageLogin();
      if (!e2e.WaitPageResult("loaded", "main", 60s)) return Failed(e2e);
      if (!e2e.WaitUntil(
              "the candidate's IM login", [&] { return !(im = e2e.ImSession()).empty(); }, 30s))
        return Failed(e2e);
      // The exit bar goes once the page's cookies are handed over: its red "关闭" (60 x 27 at
      // 100 from the right edge, 9 from the top) gone, the picture shows the exam page as it stays.
      if (!e2e.WaitUntil(
              "the exit bar gone",
              [&] {
                long rgb = e2e.ScreenPixel(1280 - 70, 22);
                return rgb >= 0 && !(((rgb >> 16) & 0xff) > 200 && ((rgb >> 8) & 0xff) < 120);
              },
              20s))
        return Failed(e2e);
      return "";
    });
  bool faceBuilt = true;
  if (going)
    demo.Run("face check", [&]() -> std::string {
      if (!camera) return "no blink clip for the camera";
      auto exam = ExamWindow(e2e);
      if (!exam) return "no exam window";
      if (!e2e.PagePress("main", "OpenFaceCheck")) return "the page action was refused";
      if (!e2e.WaitUntil(
              "the face window", [&] { return WindowOfSize(e2e, 1280, 700) || NotBuilt(e2e, 1005); }, 30s))
        return Failed(e2e);
      if (NotBuilt(e2e, 1005)) {
        faceBuilt = false;
        return "skip:not built";
      }
      e2e.WaitProgramLog("carmera.txt", "m_curCapture.open success", 30s);
      demo.Shot("face window", true, 300ms);
      auto r = e2e.WaitPageResult("callback", "CLIENT_FACE_RECOGNITION_BLINK", 90s);
      if (!r) return Failed(e2e);
      if (r->notes["value"].find("\"collectStatus\":1") == std::string::npos)
        return "the page got " + r->notes["value"];
      return "";
    });
  if (going)
    demo.Run("face monitoring + captures", [&]() -> std::string {
      // Monitoring and captures are the face controller's, which comes with the face windows.
      if (!faceBuilt) return "skip:not built";
      // Every 2 s a photograph, every 3 s a screenshot with a photograph (the page's own
      // configurations say 30 s and 60 s: too slow for a demo).
      const std::string monitor =
          R"({"enable":1,"internalTime":2000,"funconfig":{"examId":"examcode","type":"faceMonitor"}})";
      const std::string capture =
          R"({"enable":1,"internalTime":3000,"funconfig":{"examId":"examcode","type":"screenCapture"}})";
      if (!e2e.PagePress("main", "OpenFaceMonitor", &monitor) || !e2e.PagePress("main", "ScreenAndCapture", &capture))
        return "the page action was refused";
      if (!e2e.WaitUntil(
              "two monitoring photographs",
              [&] { return e2e.PageResults("callback", "CLIENT_FACE_COLLECTION").size() >= 2; }, 40s))
        return Failed(e2e);
      // The monitor window: the small window inside the exam window at the screen's right edge,
      // y 100; the README shows that corner of the screen at its own size.
      demo.Shot("monitor window", true, 800ms, QRect(1280 - 640, 40, 640, 360));
      if (!e2e.WaitPageResult("callback", "CLIENT_SNAP_SHOT", 30s)) return Failed(e2e);
      // Automatic captures off again (an interval of 0 stops the window's timer; a disabled
      // configuration leaves it running): the proctor's order is the next one.
      const std::string off =
          R"({"enable":1,"internalTime":0,"funconfig":{"examId":"examcode","type":"screenCapture"}})";
      e2e.PagePress("main", "ScreenAndCapture", &off);
      if (!e2e.WaitPageResult("action", "ScreenAndCapture", 20s)) return Failed(e2e);
      return "";
    });
  if (going)
    demo.Run("proctor alert", [&]() -> std::string {
      auto exam = ExamWindow(e2e);
      if (!exam) return "no exam window";
      if (!e2e.ProctorAlert(
              R"({"alert":{"title":"监考提醒","msg":"请将面部保持在摄像头画面内","okTitle":"我知道了"},"data":{"id":1}})"))
        return "proctor-send failed";
      std::optional<XWindow> alert;
      if (!e2e.WaitUntil(
              "the alert over the exam", [&] { return (alert = WindowOverTheExam(e2e, exam->id)).has_value(); }, 20s))
        return Failed(e2e);
      demo.Shot("proctor alert shown");
      // AppAlertUI.xml: a 520 x 300 card in the middle, its button at (260, 255) of it.
      e2e.Click(alert->x + (alert->width - 520) / 2 + 260, alert->y + (alert->height - 300) / 2 + 255);
      if (!e2e.WaitUntil(
              "the alert gone", [&] { return !WindowOverTheExam(e2e, exam->id); }, 10s))
        return Failed(e2e);
      return "";
    });
  if (going)
    demo.Run("commanded capture", [&]() -> std::string {
      if (!faceBuilt) return "skip:not built";
      // The commanded capture's result is the one with the proctor's configuration text.
      auto commanded = [&]() -> std::optional<testsupport::SimEvent> {
        for (auto& r : e2e.PageResults("callback", "CLIENT_SNAP_SHOT"))
          if (r.notes["value"].find("proctor") != std::string::npos) return r;
        return std::nullopt;
      };
      if (!e2e.ProctorCapture(R"({"enable":1,"funconfig":{"by":"proctor"}})")) return "proctor-send failed";
      if (!e2e.WaitUntil(
              "the commanded capture's result on the page", [&] { return commanded().has_value(); }, 30s))
        return Failed(e2e);
      std::string json = commanded()->notes["value"];
      if (testsupport::JsonMember(json, "captureStatus") != "1") return "the page got " + json;
      if (testsupport::CloudObject(e2e.sim(), testsupport::JsonMember(json, "objectId")).objectId.empty())
        return "the screenshot is not in the cloud store";
      return "";
    });
  if (going)
    going = demo.Run("page log-out", [&]() -> std::string {
      if (!e2e.PagePress("main", "LoginOutFromWeb")) return "the page action was refused";
      if (!e2e.WaitUntil(
              "the login window", [&] { return WindowOfSize(e2e, 900, 670).has_value() && !ExamWindow(e2e); }, 30s))
        return Failed(e2e);
      return "";
    });
  if (going)
    going = demo.Run("native login + code", [&]() -> std::string {
      size_t pages = e2e.PageResults("loaded", "main").size();
      auto login = WindowOfSize(e2e, 900, 670);
      if (!login) return "no login window";
      // The account form of the login window (UserLogin.xml): name, password, 登录.
      int left = login->x + 428, top = login->y + 204;
      e2e.Click(left + 212, top + 24);
      Type(e2e, E2eFixture::kUser);
      e2e.Click(left + 212, top + 92);
      Type(e2e, E2eFixture::kPassword);
      // Return moves on to the numeric code of the picture beside it; Return there submits.
      e2e.Keys("Return");
      std::string digits;
      if (!e2e.WaitUntil(
              "the numeric code picture", [&] { return !(digits = e2e.sim().LastCode()).empty(); }, 10s))
        return Failed(e2e);
      Type(e2e, digits);
      e2e.Keys("Return");
      std::optional<XWindow> verify;
      // The verification window comes over the login window (as large as the screen allows).
      if (!e2e.WaitUntil(
              "the verification window",
              [&] {
                auto windows = e2e.ProgramWindows();
                if (!windows.empty() && windows.back().id != login->id) verify = windows.back();
                return verify.has_value();
              },
              20s))
        return Failed(e2e);
      std::string code;
      if (!e2e.WaitUntil(
              "the verification picture", [&] { return !(code = e2e.sim().LastVerifyCode()).empty(); }, 10s))
        return Failed(e2e);
      demo.Shot("verification code");
      // CheckUI.xml: the card 460 x 320 centred, the code box and 提交 under it.
      int cardLeft = verify->x + (verify->width - 460) / 2, cardTop = verify->y + (verify->height - 320) / 2;
      e2e.Click(cardLeft + 162, cardTop + 118);
      Type(e2e, code);
      e2e.Click(cardLeft + 230, cardTop + 201);
      if (!e2e.WaitUntil(
              "the exam page again", [&] { return e2e.PageResults("loaded", "main").size() > pages; }, 60s))
        return Failed(e2e);
      return "";
    });
  if (going)
    demo.Run("exam end", [&]() -> std::string {
      // The answer sheet in the second tab; the exam's end closes it and keeps the main page.
      if (!e2e.PagePress("main", "openSecond")) return "the page action was refused";
      if (!e2e.WaitPageResult("loaded", "second", 20s)) return Failed(e2e);
      demo.Shot("answer sheet");
      if (!e2e.PagePress("main", "ExamEnd")) return "the page action was refused";
      if (!e2e.WaitPageResult("closed", "second", 20s)) return Failed(e2e);
      return "";
    });
  demo.Run("exit", [&]() -> std::string {
    if (!e2e.ProgramRunning()) return "the program had ended already";
    // Ctrl+Q in the exam window; without one (a stage failed before), SIGTERM: both run the exit
    // procedure.
    if (ExamWindow(e2e)) {
      e2e.Click(640, 700);
      e2e.Keys("ctrl+q");
    } else {
      ::kill(e2e.ProgramPid(), SIGTERM);
    }
    int status = 0;
    if (!e2e.WaitProgramExit(30s, &status)) return Failed(e2e);
    if (status != 0) return "exit status " + std::to_string(status);
    if (!e2e.PanelVisible()) return "the taskbar was not shown again";
    return "";
  });
  return demo.Table();
}
