// What the candidate sees of the program's windows over the full-screen exam window, read off the
// screen of a desktop with a compositing manager (as most desktops have): the face window over
// the exam, the float button and the monitor window painted in their places, the proctor's alert
// dimming the exam page behind its card.
#include <gtest/gtest.h>

#include "support/E2eFixture.h"
#include "support/TestSupport.h"
#include "support/face/E2eCamera.h"

namespace {

using namespace std::chrono_literals;
using testsupport::E2eFixture;
using testsupport::JsonMember;

int Red(long rgb) { return static_cast<int>((rgb >> 16) & 0xff); }
int Green(long rgb) { return static_cast<int>((rgb >> 8) & 0xff); }
int Blue(long rgb) { return static_cast<int>(rgb & 0xff); }
// The skin's blue (#2F80ED), also under the monitor label's 80 % alpha.
bool SkinBlue(long rgb) { return rgb >= 0 && Blue(rgb) > 180 && Red(rgb) < 90 && Green(rgb) > 90 && Green(rgb) < 150; }

// The program started, logged in on the web and at the exam page (IM online); the exam window's id.
void ReachTheExamPage(E2eFixture& e2e, std::string* examId) {
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  e2e.PageLogin();
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
  ASSERT_TRUE(e2e.WaitPageResult("loaded", "main", 60s)) << e2e.LastWait();
  ASSERT_TRUE(e2e.WaitUntil(
      "the candidate's IM login", [&] { return !e2e.ImSession().empty(); }, 30s))
      << e2e.LastWait();
  *examId = e2e.ProgramWindows().at(0).id;
}

TEST(OnScreen, TheFloatButtonFaceWindowMonitorWindowAndAlertAreSeenOverTheExam) {
  testsupport::TempDir dir;
  testsupport::E2eCamera camera(dir.path());
  testsupport::E2eOptions options;
  options.settings = camera.Settings();
  options.compositor = true;
  E2eFixture e2e(options);
  std::string examId;
  ASSERT_NO_FATAL_FAILURE(ReachTheExamPage(e2e, &examId));

  // The float button (a child of the exam window at x 100, y 0): its blue "切出" on the page's bar.
  ASSERT_TRUE(e2e.PagePress("main", "OpenScreenCutting"));
  EXPECT_TRUE(e2e.WaitUntil(
      "the float button on the screen", [&] { return SkinBlue(e2e.ScreenPixel(140, 25)); }, 20s))
      << e2e.LastWait() << " (pixel " << std::hex << e2e.ScreenPixel(140, 25) << ")";

  // The face window (1300 x 700 fitted to the 1280-pixel screen, its blue title bar) comes over the exam window, on top
  // of the window manager's stacking and on the screen.
  ASSERT_TRUE(e2e.PagePress("main", "OpenFaceCheck"));
  testsupport::XWindow face;
  ASSERT_TRUE(e2e.WaitUntil(
      "the face window over the exam window",
      [&] {
        auto windows = e2e.ProgramWindows();
        for (const auto& w : windows)
          if (w.width == 1280 && w.height == 700) face = w;
        return !face.id.empty() && windows.front().id == examId && SkinBlue(e2e.ScreenPixel(face.x + 400, face.y + 28));
      },
      30s))
      << e2e.LastWait() << " (pixel " << std::hex << e2e.ScreenPixel(face.x + 400, face.y + 28) << ")";
  // Wholly on the screen, its close button (24 px, 16 from the right edge) white on the bar.
  EXPECT_GE(face.x, 0);
  EXPECT_LE(face.x + face.width, 1280);
  EXPECT_TRUE(e2e.WaitUntil(
      "the face window's close button",
      [&] { return Red(e2e.ScreenPixel(face.x + face.width - 16 - 12, face.y + 28)) > 230; }, 5s))
      << e2e.LastWait();
  e2e.Screenshot("face-window");
  auto check = e2e.WaitPageResult("callback", "CLIENT_FACE_RECOGNITION_BLINK", 60s);
  ASSERT_TRUE(check) << e2e.LastWait();
  ASSERT_EQ(JsonMember(check->notes["value"], "collectStatus"), "1");

  // The monitor window (214 x 160 at the screen's right edge, y 100): the camera's picture and
  // its blue "图像拍摄中" label, not a black square.
  const std::string monitor = R"({"enable":1,"internalTime":2000,"funconfig":{"type":"faceMonitor"}})";
  ASSERT_TRUE(e2e.PagePress("main", "OpenFaceMonitor", &monitor));
  ASSERT_TRUE(e2e.WaitPageResult("callback", "CLIENT_FACE_COLLECTION", 30s)) << e2e.LastWait();
  EXPECT_TRUE(e2e.WaitUntil(
      "the monitor window painted",
      [&] { return SkinBlue(e2e.ScreenPixel(1280 - 204, 100 + 160 - 12)) && e2e.ScreenPixel(1280 - 107, 160) > 0; },
      10s))
      << e2e.LastWait() << " (label " << std::hex << e2e.ScreenPixel(1280 - 204, 100 + 160 - 12) << ", picture "
      << e2e.ScreenPixel(1280 - 107, 160) << ")";
  e2e.Screenshot("monitor-window");

  // The alert's backdrop is translucent: the exam page shows through it, darker.
  const long pageBefore = e2e.ScreenPixel(200, 650);
  ASSERT_TRUE(e2e.ProctorAlert(
      R"({"alert":{"title":"监考提醒","msg":"请保持面部在画面内","okTitle":"我知道了"},"data":{"id":1}})"));
  ASSERT_TRUE(e2e.WaitUntil(
      "the alert over the exam",
      [&] {
        auto windows = e2e.ProgramWindows();
        return windows.size() >= 2 && windows.back().id != examId;
      },
      20s))
      << e2e.LastWait();
  long behind = -1;
  EXPECT_TRUE(e2e.WaitUntil(
      "the page dimmed behind the alert",
      [&] {
        behind = e2e.ScreenPixel(200, 650);
        return behind > 0 && Red(behind) < Red(pageBefore) && Red(behind) > Red(pageBefore) / 4;
      },
      10s))
      << e2e.LastWait() << std::hex << " (page " << pageBefore << ", behind the alert " << behind << ")";
  e2e.Screenshot("alert");
}

}  // namespace

namespace {

// Near-black: what a see-through window shows on a screen that no compositing manager draws.
bool NearBlack(long rgb) { return rgb >= 0 && Red(rgb) < 24 && Green(rgb) < 24 && Blue(rgb) < 24; }
// The grey a see-through window stands on when nothing of the screen under it is known.
long OpaqueGrey() { return 0x808080; }

}  // namespace

// A desktop without a compositing manager (light window managers, a bare exam session): the
// camera's picture shows through the scan overlay, the alert's backdrop still dims the exam page
// instead of blacking it out, the window turns
// translucent when a compositor comes while it is shown and opaque again when it goes; the login
// window is drawn whole with and without one.
TEST(OnScreen, WithoutACompositorTheAlertDimsThePageAndSwitchesWhenOneComesOrGoes) {
  testsupport::TempDir dir;
  testsupport::E2eCamera camera(dir.path());
  testsupport::E2eOptions options;
  options.settings = camera.Settings();
  options.compositor = false;
  E2eFixture e2e(options);
  std::string examId;
  ASSERT_NO_FATAL_FAILURE(ReachTheExamPage(e2e, &examId));

  // The scan overlay over the face window's camera picture: the picture shows through the
  // overlay's transparent middle (the face), not black and not a grey backdrop.
  ASSERT_TRUE(e2e.PagePress("main", "OpenFaceCheck"));
  testsupport::XWindow face;
  ASSERT_TRUE(e2e.WaitUntil(
      "the face window",
      [&] {
        for (const auto& w : e2e.ProgramWindows())
          if (w.width == 1280 && w.height == 700) face = w;
        return !face.id.empty();
      },
      30s))
      << e2e.LastWait();
  ASSERT_TRUE(e2e.WaitProgramLog("carmera.txt", "m_curCapture.open success", 30s)) << e2e.LastWait();
  // CollectDataUI.xml: the picture area from 32, 124 of the window, 820 wide, down to 632.
  const int faceX = face.x + 32 + 410, faceY = face.y + (124 + 632) / 2;
  long middle = -1;
  EXPECT_TRUE(e2e.WaitUntil(
      "the camera's picture through the overlay",
      [&] {
        middle = e2e.ScreenPixel(faceX, faceY);
        return middle > 0 && !NearBlack(middle) && middle != OpaqueGrey() && Red(middle) > Blue(middle);
      },
      20s))
      << e2e.LastWait() << std::hex << " (pixel " << middle << ")";
  e2e.Screenshot("face-window-without-compositor");
  ASSERT_TRUE(e2e.WaitPageResult("callback", "CLIENT_FACE_RECOGNITION_BLINK", 60s)) << e2e.LastWait();
  // The page's light background below its panels (left column, under the buttons).
  const int px = 200, py = 650;
  long page = -1;
  ASSERT_TRUE(e2e.WaitUntil(
      "the exam page on the screen", [&] { return Red(page = e2e.ScreenPixel(px, py)) > 200; }, 20s))
      << e2e.LastWait() << std::hex << " (pixel " << page << ")";

  ASSERT_TRUE(e2e.ProctorAlert(
      R"({"alert":{"title":"监考提醒","msg":"请保持面部在画面内","okTitle":"我知道了"},"data":{"id":1}})"));
  testsupport::XWindow alert;
  ASSERT_TRUE(e2e.WaitUntil(
      "the alert over the exam",
      [&] {
        auto windows = e2e.ProgramWindows();
        if (windows.size() < 2 || windows.back().id == examId) return false;
        alert = windows.back();
        return true;
      },
      20s))
      << e2e.LastWait();
  // Dimmed, not black: the page as it was under the backdrop, darker; the window paints it opaque.
  auto dimmed = [&](long rgb) {
    return rgb > 0 && !NearBlack(rgb) && Red(rgb) < Red(page) && Red(rgb) > Red(page) / 4;
  };
  auto alpha = [&] { return (e2e.WindowPixel(alert.id, px - alert.x, py - alert.y) >> 24) & 0xff; };
  long behind = -1;
  EXPECT_TRUE(e2e.WaitUntil(
      "the page dimmed behind the alert (no compositor)",
      [&] { return dimmed(behind = e2e.ScreenPixel(px, py)) && alpha() == 0xff; }, 10s))
      << e2e.LastWait() << std::hex << " (page " << page << ", behind the alert " << behind << ", alpha " << alpha()
      << ")";
  e2e.Screenshot("alert-without-compositor");

  // A compositor comes: the window lets the page through again (the backdrop's own alpha).
  ASSERT_TRUE(e2e.StartCompositor()) << e2e.LastWait();
  EXPECT_TRUE(e2e.WaitUntil(
      "the alert translucent under the compositor",
      [&] { return alpha() < 0xe0 && alpha() > 0x40 && dimmed(behind = e2e.ScreenPixel(px, py)); }, 10s))
      << e2e.LastWait() << std::hex << " (alpha " << alpha() << ", behind the alert " << behind << ")";
  e2e.Screenshot("alert-with-compositor");

  // It goes again while the alert is shown: opaque at once, a grey backdrop rather than black.
  ASSERT_TRUE(e2e.StopCompositor()) << e2e.LastWait();
  EXPECT_TRUE(e2e.WaitUntil(
      "the alert opaque again",
      [&] {
        behind = e2e.ScreenPixel(px, py);
        return alpha() == 0xff && behind > 0 && !NearBlack(behind);
      },
      10s))
      << e2e.LastWait() << std::hex << " (alpha " << alpha() << ", behind the alert " << behind << ")";
  e2e.Screenshot("alert-compositor-gone");
  // The card's button (AppAlertUI.xml: 520 x 300 in the middle, the button at 260, 255 of it).
  e2e.Click(alert.x + (alert.width - 520) / 2 + 260, alert.y + (alert.height - 300) / 2 + 255);
  ASSERT_TRUE(e2e.WaitUntil(
      "the alert gone", [&] { return e2e.ProgramWindows().back().id == examId; }, 10s))
      << e2e.LastWait();

  // The login window (900 x 670): its banner blue and its form white, with and without a compositor.
  ASSERT_TRUE(e2e.PagePress("main", "LoginOutFromWeb"));
  testsupport::XWindow login;
  ASSERT_TRUE(e2e.WaitUntil(
      "the login window",
      [&] {
        for (const auto& w : e2e.ProgramWindows())
          if (w.width == 900 && w.height == 670) login = w;
        return !login.id.empty();
      },
      30s))
      << e2e.LastWait();
  for (bool compositor : {false, true}) {
    if (compositor) {
      ASSERT_TRUE(e2e.StartCompositor()) << e2e.LastWait();
    }
    long banner = -1, form = -1;
    EXPECT_TRUE(e2e.WaitUntil(
        "the login window drawn",
        [&] {
          banner = e2e.ScreenPixel(login.x + 20, login.y + 600);
          form = e2e.ScreenPixel(login.x + 860, login.y + 640);
          return SkinBlue(banner) || (Blue(banner) > 150 && Red(banner) < 80 && Blue(form) > 240 && Red(form) > 240);
        },
        10s))
        << e2e.LastWait() << std::hex << " (banner " << banner << ", form " << form << ", compositor " << compositor
        << ")";
    e2e.Screenshot(compositor ? "login-with-compositor" : "login-without-compositor");
  }
}
