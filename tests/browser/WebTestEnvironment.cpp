#include "browser/WebTestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest/QTest>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "platform/web/Browser.h"
#include "platform/web/Runtime.h"
#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

namespace webtest {

namespace {
std::unique_ptr<testsupport::SimFixture> g_sim;
std::unique_ptr<testsupport::TempDir> g_dir;
std::unique_ptr<testsupport::XvfbFixture> g_x;
}  // namespace

testsupport::XvfbFixture* XServer() { return g_x.get(); }

testsupport::SimFixture& Sim() { return *g_sim; }

std::string Site(const std::string& path) { return g_sim->HttpBase() + path; }
std::string OtherSite(const std::string& path) {
  return "http://localhost:" + std::to_string(g_sim->HttpPort()) + path;
}
std::string WorkDir() { return g_dir->path(); }

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer poll;
  // True once the condition was seen: a state that holds and changes again right after (a
  // window mapped again and then remapped) was still reached.
  bool met = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (condition()) {
      met = true;
      loop.quit();
    }
  });
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  poll.start(5);
  loop.exec();
  return met || condition();
}

void Spin(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

std::string Eval(web::Browser& browser, const std::string& script) {
  auto result = std::make_shared<std::string>();
  auto done = std::make_shared<bool>(false);
  browser.EvaluateScript(script, [result, done](const std::string& json) {
    *result = json;
    *done = true;
  });
  // Generous: under load the renderer may take seconds; a result returns at once.
  WaitUntil([done] { return *done; }, std::chrono::seconds(30));
  return *result;
}

HostWindow::HostWindow() {
  auto* w = new QWidget();
  w->resize(800, 600);
  SetWidget(w);
  Create();
  w->show();
}

HostWindow::~HostWindow() { Destroy(); }

std::intptr_t HostWindow::HandleMessage(kit::Message& msg) {
  PostedMessage m{msg.id, msg.wParam, msg.lParam};
  messages.push_back(m);
  if (onMessage) onMessage(m);
  return 0;  // nothing closes this window but its owner
}

size_t HostWindow::Count(unsigned id, std::uintptr_t wParam) const {
  size_t n = 0;
  for (const PostedMessage& m : messages)
    if (m.id == id && m.wParam == wParam) ++n;
  return n;
}

void PressKey(web::Browser& browser, int qtKey, Qt::KeyboardModifiers modifiers) {
  QWidget* w = browser.InputWidget();
  if (!w) return;
  QTest::keyClick(w, static_cast<Qt::Key>(qtKey), modifiers);
}

void Click(web::Browser& browser, int x, int y, Qt::MouseButton button) {
  QWidget* w = browser.InputWidget();
  if (!w) return;
  QPoint p(x, y);
  QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), button, button, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

bool CenterOf(web::Browser& browser, const std::string& id, int* x, int* y) {
  std::string r = Eval(browser, "centerOf('" + id + "').join(',')");
  return std::sscanf(r.c_str(), "\"%d,%d\"", x, y) == 2;
}

}  // namespace webtest

// The engine is set up before the Qt application object, as the program does: the switches
// the tests need (sandbox off only as root, a fake camera), a profile in this binary's folder.
int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  // WEBTEST_OPENBOX=1: the binary runs on a private X server with openbox (window-manager tests).
  if (const char* x = std::getenv("WEBTEST_OPENBOX"); x && std::string(x) == "1") {
    webtest::g_x = std::make_unique<testsupport::XvfbFixture>(testsupport::XvfbFixture::WindowManager::Openbox);
    if (!webtest::g_x->ok()) {
      std::fprintf(stderr, "X server with openbox did not start: %s\n", webtest::g_x->error().c_str());
      return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  webtest::g_dir = std::make_unique<testsupport::TempDir>();
  // Logs go to this run's own folder: not the build's bin/log/, which the other web test binary
  // and earlier runs write too (a log check would see their lines).
  common::SetExeDirForTesting(webtest::g_dir->wpath());
  testsupport::SimFixture::Options opts;
  opts.tls = false;
  webtest::g_sim = std::make_unique<testsupport::SimFixture>(opts);
  if (!webtest::g_sim->Running()) {
    std::fprintf(stderr, "simulator did not start: %s\n", webtest::g_sim->Error().c_str());
    return 1;
  }
  // The client reads the exam site from the settings.
  std::string ini = webtest::g_dir->File("settings.ini");
  testsupport::WriteFile(ini, "[services]\nexam_site=" + webtest::g_sim->HttpBase() + "\n");
  common::Settings::Instance().LoadFrom(common::Utf8ToWide(ini));

  web::RuntimeSettings settings;
  settings.cachePath = webtest::g_dir->File("cache");
  settings.userAgent = "TavroWebExamSystem-test";
  settings.switches = {"use-fake-device-for-media-stream"};
  if (::geteuid() == 0) settings.switches.push_back("no-sandbox");
  settings.trustedOrigins = {webtest::g_sim->HttpBase()};
  ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", "9", 1);  // must be dropped by Start
  if (!web::Runtime::Start(settings, argc, argv)) return 1;
  int rc;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
    web::Runtime::Shutdown();
  }
  webtest::g_sim.reset();
  webtest::g_dir.reset();
  webtest::g_x.reset();
  return rc;
}
