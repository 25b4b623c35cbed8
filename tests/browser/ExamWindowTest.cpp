// The exam window with real browsers (offscreen) and the simulator's pages: the first address,
// pop-ups into the second tab, closing tabs, the page's ExamEnd, zoom, load failure and reload,
// the exit prompt, and the page callbacks' bindings.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "browser/CMultiTabPageWebBrowserUI.h"
#include "browser/WebTestEnvironment.h"
#include "common/Strings.h"
#include "net/LoginCookies.h"
#include "platform/web/Browser.h"
#include "platform/web/CookieManager.h"
#include "platform/web/Runtime.h"
#include "support/kit/ModalWindowWatch.h"
#include "support/TestSupport.h"
#include "support/kit/ModalGuard.h"
#include "support/kit/SkinTestDriver.h"
#include "ui/WindowIds.h"

using namespace webtest;
using namespace exam;

namespace {

// Every callback is kept as one text, in order of arrival, with its argument appended, so a test
// can check both the call and its content: OnWebCookiesReady("") is stored as "WebCookiesReady
// []".
class Owner : public CMultiTabPageWebBrowserUIDelegate {
 public:
  std::vector<std::string> calls;
  void OnExamWindowClosed() override { calls.push_back("ExamWindowClosed"); }
  void OnBrowserCreationFailed() override { calls.push_back("BrowserCreationFailed"); }
  void OnReturnToLogin() override { calls.push_back("ReturnToLogin"); }
  void OnWebLogout() override { calls.push_back("WebLogout"); }
  void OnFaceCheckRequested() override { calls.push_back("FaceCheckRequested"); }
  void OnFaceMonitorRequested(const std::string& c) override { calls.push_back("FaceMonitorRequested " + c); }
  void OnScreenCuttingRequested(const std::string& c) override { calls.push_back("ScreenCuttingRequested " + c); }
  void OnScreenCaptureRequested(const std::string& c) override { calls.push_back("ScreenCaptureRequested " + c); }
  void OnWebCookiesReady(const std::string& t) override { calls.push_back("WebCookiesReady [" + t + "]"); }
  // Compares whole texts, so the argument is part of the match: "ScreenCaptureRequested" alone
  // does not count an entry that carries JSON after the name.
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// Counts the window's own messages as they arrive.
class ExamWindow : public CMultiTabPageWebBrowserUI {
 public:
  // Tests read this with operator[], which yields 0 for an id that has not arrived yet. The count
  // goes up before the base class handles the message, so it also covers messages the window then
  // ignores, such as a close request it declines.
  std::map<unsigned, int> received;
  std::intptr_t HandleMessage(kit::Message& msg) override {
    ++received[msg.id];
    return CMultiTabPageWebBrowserUI::HandleMessage(msg);
  }
};

class ExamWindowTest : public ::testing::Test {
 protected:
  // The order matters. The prompt watch goes first because its callback refers to locals of the
  // test body, which no longer exist here. The window is destroyed while the owner and coordinator
  // it was given still live. The wait for an empty browser list lets the next test count browsers
  // from zero.
  ~ExamWindowTest() override {
    promptWatch.reset();
    if (w && w->IsAlive()) {
      // kCloseProgram is needed because the window ignores a close with 0. The message is posted,
      // so the window is still alive until the wait below has let it be handled.
      kit::PostMessage(w->handle(), kit::WM_CLOSE, kCloseProgram);
      WaitUntil([&] { return !w->IsAlive(); });
    }
    w.reset();
    WaitUntil([] { return web::Runtime::BrowserIds().empty(); });
    // No cookie of one test reaches the next.
    net::ClearLoginCookies();
    if (web::CookieManager* m = web::CookieManager::Global())
      for (const web::Cookie& c : m->AllCookies()) m->DeleteCookies(c.domain, c.name);
  }

  // An empty address skips SetStartUrl, which leaves the window to find its first address itself.
  // A failed ASSERT here returns from Open alone and the test body goes on, which is why the tests
  // check Loaded or TabCount next.
  void Open(const std::string& url) {
    w = std::make_unique<ExamWindow>();
    w->SetDelegate(&owner);
    if (!url.empty()) w->SetStartUrl(common::Utf8ToWide(url));
    ASSERT_NE(w->CreateExamWindow(coordinator.handle(), coordinator.handle()), 0u);
  }
  // Waits until the tab's browser exists, its page ran its script and the window has handled the
  // load's end (the tab's progress bar hidden): only then is the page placed without the bar's room.
  web::Browser* Loaded(int tag) {
    // The wait's condition also assigns b: the tab can exist before its browser does, and until
    // then the lookup gives null.
    web::Browser* b = nullptr;
    WaitUntil([&] { return (b = web::Runtime::FromId(w->BrowserIdOf(tag))) != nullptr; });
    if (!b) return nullptr;
    // Polls up to 100 times with 50 ms between, so about 5 s plus the time of the evaluations.
    // Eval returns JSON text, hence the comparison with the string "true".
    for (int i = 0; i < 100 && Eval(*b, "Array.isArray(window.results)") != "true"; ++i)
      Spin(std::chrono::milliseconds(50));
    // Tags are not positions: the main tab is item 0 of the content layout and the second tab is
    // item 1. A missing progress bar fails the expectation below, and its message says so.
    kit::Control* progress = InTab(tag == kMainTabTag ? 0 : 1, L"broswer_progress");
    EXPECT_TRUE(WaitUntil([&] { return !b->IsLoading() && progress && !progress->IsVisible(); }))
        << "the window did not see the load of tab " << tag << " end (" << (progress ? "" : "no progress bar, ")
        << (b->IsLoading() ? "the engine still loads" : "the engine's load is over") << ")";
    return b;
  }
  // The result is JSON text, so an empty list reads as two quote characters rather than as an
  // empty string. "no browser" has no quotes and therefore cannot be mistaken for something the
  // page returned.
  std::string Results(int tag) {
    web::Browser* b = web::Runtime::FromId(w->BrowserIdOf(tag));
    return b ? Eval(*b, "window.results.join('|')") : std::string("no browser");
  }
  // Both tabs hold controls of the same names, so the search starts at the tab's own item and not
  // at the window. Gives null when the layout, the item or the control is missing.
  kit::Control* InTab(int index, const wchar_t* name) {
    auto* content = w->Find<kit::TabLayout>(L"WebContent_TLayout");
    kit::Control* item = content ? content->GetItemAt(index) : nullptr;
    return item ? item->FindControl(name) : nullptr;
  }
  kit::Control* InStrip(int index, const wchar_t* name) {
    auto* strip = w->Find<kit::Container>(L"WebTitle_HLayout");
    kit::Control* item = strip ? strip->GetItemAt(index) : nullptr;
    return item ? item->FindControl(name) : nullptr;
  }
  // The marker keeps a missing control apart from one whose text is empty.
  std::wstring Text(const wchar_t* name) {
    kit::Control* c = w->FindControl(name);
    return c ? c->GetText() : L"<none>";
  }
  // A missing control also reads as not visible, so a false result does not tell hidden from
  // absent.
  bool Visible(const wchar_t* name) {
    kit::Control* c = w->FindControl(name);
    return c && c->IsVisible();
  }
  // The query brings its own "?", or is empty. Tests compare the browser's address with this same
  // text, so both sides are built in one place.
  std::string Page(const std::string& query) { return Site("/exam/pages/tabwindow.html" + query); }

  // Members are destroyed in reverse order, so the window, which holds this handle and a pointer
  // to the owner, must stay declared after both.
  HostWindow coordinator;
  Owner owner;
  std::unique_ptr<ExamWindow> w;
  std::unique_ptr<testsupport::ModalWindowWatch> promptWatch;  // answers the prompts of a case
};

TEST_F(ExamWindowTest, FirstPageAndTheLockedWindow) {
  // No start address and no MainWebURL.ini: the address is the path alone.
  Open("");
  ASSERT_TRUE(WaitUntil([&] { return w->TabCount() == 1; }));
  EXPECT_EQ(w->AddressOf(kMainTabTag), L"/exam/test/examcode");
  EXPECT_EQ(w->GetWindowClassName(), L"MultiTabPageWebBrowserUI");
  EXPECT_EQ(w->GetWindowRect(), kit::PrimaryScreenRect());
  EXPECT_TRUE(w->IsTopMost());
  EXPECT_TRUE(w->IsLockMode());
  EXPECT_TRUE(kit::HasTimer(w->handle(), kTopMostTimerId));
  // The exit bar shows until the page's cookies are collected; the strip is hidden (fixed tab).
  EXPECT_TRUE(Visible(L"exit_btn"));
  EXPECT_TRUE(Visible(L"WebCloseHorLayout"));
  EXPECT_FALSE(Visible(L"WebTitleHorLayout"));

  // Lock mode refuses hiding and moving; off, the window may move.
  w->ShowWindow(false);
  EXPECT_TRUE(w->IsVisible());
  // The call must have no effect at all while locked: neither the new position nor the smaller
  // size may show in the rectangle.
  w->SetWindowPos(kit::ZOrder::None, 10, 10, 300, 200, kit::SWP_NOZORDER | kit::SWP_NOACTIVATE);
  EXPECT_EQ(w->GetWindowRect(), kit::PrimaryScreenRect());
  // The last argument switches lock mode, 0 for off and 1 for on. SendMessage returns after the
  // window has handled it, so the timer can be checked at once without a wait.
  kit::SendMessage(w->handle(), WM_EXAM_LOCK_MODE, 0, 0);
  EXPECT_FALSE(kit::HasTimer(w->handle(), kTopMostTimerId));
  const QRect s = kit::PrimaryScreenRect();
  w->SetWindowPos(kit::ZOrder::None, 20, 30, s.width(), s.height(), kit::SWP_NOZORDER | kit::SWP_NOACTIVATE);
  EXPECT_EQ(w->GetWindowRect(), QRect(20, 30, s.width(), s.height())) << "lock mode off: the window may move";
  // Back on: within a tick of timer 2023 it covers the screen again.
  kit::SendMessage(w->handle(), WM_EXAM_LOCK_MODE, 0, 1);
  EXPECT_TRUE(WaitUntil([&] { return w->GetWindowRect() == kit::PrimaryScreenRect(); }, std::chrono::seconds(3)));

  // The page's full screen pushes the bars off the screen, and back; the lock timer keeps it.
  const QRect screen = kit::PrimaryScreenRect();
  kit::SendMessage(w->handle(), WM_EXAM_FULLSCREEN, 0, 1);
  // The window grows 3 beyond the left, right and bottom edges and 34 beyond the top. On a 1920 x
  // 1080 screen that is 1926 x 1117 at (-3, -34), which ends at 1923 and 1083.
  EXPECT_EQ(w->GetWindowRect(), QRect(-3, -34, screen.width() + 6, screen.height() + 37));
  // Gives the lock timer time to run. If it put back the plain screen rectangle, as it does after
  // lock mode returns, the second comparison would fail.
  Spin(std::chrono::milliseconds(1200));
  EXPECT_EQ(w->GetWindowRect(), QRect(-3, -34, screen.width() + 6, screen.height() + 37));
  kit::SendMessage(w->handle(), WM_EXAM_FULLSCREEN, 0, 0);
  EXPECT_EQ(w->GetWindowRect(), screen);

  // A plain close (0) is ignored.
  kit::SendMessage(w->handle(), kit::WM_CLOSE, 0);
  EXPECT_TRUE(w->IsAlive());
}

TEST_F(ExamWindowTest, PopUpsFillOneSecondTabAndClosingItReturnsToTheMainTab) {
  Open(Page("?popups=3"));
  ASSERT_NE(Loaded(kMainTabTag), nullptr);
  // Three pop-ups in a row: one extra tab, showing the last.
  ASSERT_TRUE(WaitUntil(
      [&] {
        web::Browser* b = web::Runtime::FromId(w->BrowserIdOf(kSecondTabTag));
        return b && b->GetMainFrameUrl() == Page("?from=3");
      },
      std::chrono::seconds(20)));
  // Leaves time for a surplus tab or browser to turn up before the counts are taken. Two browsers
  // for three pop-ups means the later ones reused the second tab's browser.
  Spin(std::chrono::milliseconds(300));
  EXPECT_EQ(w->TabCount(), 2);
  EXPECT_EQ(web::Runtime::BrowserIds().size(), 2u);
  EXPECT_EQ(w->AddressOf(kSecondTabTag), common::Utf8ToWide(Page("?from=3")));
  EXPECT_EQ(w->CurrentTabTag(), kSecondTabTag);
  EXPECT_TRUE(Visible(L"WebTitleHorLayout"));
  EXPECT_FALSE(Visible(L"WebCloseHorLayout"));
  // Only the second tab has a close button; both carry their tag.
  EXPECT_FALSE(InStrip(0, L"singlewebclose_btn")->IsVisible());
  EXPECT_EQ(InStrip(1, L"singlewebclose_btn")->GetUserData(), L"333335");
  EXPECT_EQ(InStrip(0, L"BookmarkPageOption")->GetUserData(), L"333334");
  // The exit button sits 40 from the right edge, the tab's close button 6 from its item's edge.
  kit::Control* exit = w->FindControl(L"exit_btn");
  // Starting at width - 100 and being 60 wide, the button ends at width - 40: in a client area of
  // 1920 it spans 1820 to 1880.
  EXPECT_EQ(exit->GetPos(), QRect(w->GetClientRect().width() - 100, 9, 60, 27));
  kit::Control* close = InStrip(1, L"singlewebclose_btn");
  kit::Control* item = close->GetParent();
  // QRect::right() is one less than the true edge, but on both sides of the subtraction, so the
  // difference is the real gap.
  EXPECT_EQ(item->GetPos().right() - close->GetPos().right(), 6);

  ASSERT_TRUE(kit::SimulateClick(InStrip(1, L"singlewebclose_btn")));
  ASSERT_TRUE(WaitUntil([&] { return w->TabCount() == 1; }));
  EXPECT_EQ(w->CurrentTabTag(), kMainTabTag);
  EXPECT_FALSE(Visible(L"WebTitleHorLayout"));
  EXPECT_TRUE(w->IsAlive());
  // The tab leaves the layout before its browser is necessarily gone, so the browser count gets a
  // wait of its own.
  EXPECT_TRUE(WaitUntil([&] { return web::Runtime::BrowserIds().size() == 1; }));
  web::Browser* main = web::Runtime::FromId(w->BrowserIdOf(kMainTabTag));
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return main->IsVisible(); }));
}

// A pop-up that comes while the second tab's browser is still being made still wins.
TEST_F(ExamWindowTest, APopUpBeforeTheSecondBrowserExistsIsLoadedInIt) {
  Open(Page(""));
  ASSERT_NE(Loaded(kMainTabTag), nullptr);
  // Both messages are handled without the event loop running in between, so the second address
  // arrives while there is no browser to load it and has to replace the first.
  for (const char* from : {"?from=1", "?from=2"})
    kit::SendMessage(w->handle(), WM_EXAM_OPEN_IN_NEW_TAB, 0, 0, kit::MakePayload(Page(from)));
  ASSERT_EQ(w->BrowserIdOf(kSecondTabTag), 0) << "the browser exists only from the event loop on";
  EXPECT_TRUE(WaitUntil(
      [&] {
        web::Browser* b = web::Runtime::FromId(w->BrowserIdOf(kSecondTabTag));
        return b && b->GetMainFrameUrl() == Page("?from=2");
      },
      std::chrono::seconds(20)));
  EXPECT_EQ(w->TabCount(), 2);
  EXPECT_EQ(web::Runtime::BrowserIds().size(), 2u);
}

TEST_F(ExamWindowTest, ExamEndClosesOnlyTheSecondTab) {
  Open(Page(""));
  web::Browser* main = Loaded(kMainTabTag);
  ASSERT_NE(main, nullptr);
  // Only the main tab: nothing happens.
  Eval(*main, "cef.ExamEnd(); 1");
  // The page's call reaches the window as WM_CLOSE. Waiting for its arrival first makes the
  // unchanged state below meaningful: the request was handled, not merely still on its way.
  ASSERT_TRUE(WaitUntil([&] { return w->received[kit::WM_CLOSE] >= 1; }));
  Spin(std::chrono::milliseconds(500));
  EXPECT_EQ(w->TabCount(), 1);
  EXPECT_TRUE(w->IsAlive());
  EXPECT_EQ(web::Runtime::BrowserIds().size(), 1u);

  // Two tabs: the second closes, the main page stays.
  Eval(*main, "window.open('/exam/pages/tabwindow.html?from=1'); 1");
  ASSERT_NE(Loaded(kSecondTabTag), nullptr);
  Eval(*main, "cef.ExamEnd(); 1");
  ASSERT_TRUE(WaitUntil([&] { return w->TabCount() == 1; }));
  EXPECT_EQ(w->CurrentTabTag(), kMainTabTag);
  EXPECT_TRUE(w->IsAlive());
  // GoogleTest evaluates the streamed text when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(owner.calls.empty()) << owner.calls.front();
}

TEST_F(ExamWindowTest, ZoomButtonsMoveTheLabel) {
  Open(Page(""));
  ASSERT_NE(Loaded(kMainTabTag), nullptr);
  ASSERT_EQ(Text(L"zoom_label"), L"100%");
  // The label follows the click with a delay, hence the wait. An ASSERT inside a lambda leaves
  // just the lambda, so the loops below go on after a failed press.
  auto press = [&](const wchar_t* button, const std::wstring& expected) {
    ASSERT_TRUE(kit::SimulateClick(*w, button));
    EXPECT_TRUE(WaitUntil([&] { return Text(L"zoom_label") == expected; }))
        << Text(L"zoom_label") << " != " << common::WideToUtf8(expected);
  };
  // The labels fit steps of 12.5 with the fraction dropped: 100, 87.5 shown as 87, 75, 62.5 shown
  // as 62, 50. Eight steps up from 100 reach 200.
  for (const wchar_t* t : {L"87%", L"75%", L"62%", L"50%"}) press(L"sub_btn", t);
  // At the bottom a further step changes nothing.
  ASSERT_TRUE(kit::SimulateClick(*w, L"sub_btn"));
  // No change of the label is expected, so there is nothing to wait for; a fixed pause gives a
  // wrong step time to show.
  Spin(std::chrono::milliseconds(300));
  EXPECT_EQ(Text(L"zoom_label"), L"50%");
  press(L"reset_btn", L"100%");
  for (const wchar_t* t : {L"112%", L"125%", L"137%", L"150%", L"162%", L"175%", L"187%", L"200%"})
    press(L"add_btn", t);
  ASSERT_TRUE(kit::SimulateClick(*w, L"add_btn"));
  Spin(std::chrono::milliseconds(300));
  EXPECT_EQ(Text(L"zoom_label"), L"200%");
}

TEST_F(ExamWindowTest, ALoadFailureShowsTheErrorPanelAndRefreshReloads) {
  // Stays in scope for the whole test, because the refresh button asks for the same address a
  // second time.
  const testsupport::RefusingPort refusing;
  ASSERT_GT(refusing.port(), 0);
  Open("http://127.0.0.1:" + std::to_string(refusing.port()) + "/exam/test/examcode");
  // Loaded() does not fit here: it waits for the test page's own script, which does not run when
  // the load fails. The window's message is the sign to wait for.
  ASSERT_TRUE(WaitUntil([&] { return w->received[WM_EXAM_LOAD_FINISHED] >= 1; }, std::chrono::seconds(20)));
  kit::Control* panel = InTab(0, L"content_vlayout");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->IsVisible());
  EXPECT_FALSE(InTab(0, L"Browser_HLayout")->IsVisible());
  EXPECT_FALSE(InTab(0, L"broswer_progress")->IsVisible());
  web::Browser* b = web::Runtime::FromId(w->BrowserIdOf(kMainTabTag));
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->IsVisible()) << "the engine's error page stays behind the panel";

  // Counts are taken before the click, so just a load that starts and finishes afterwards
  // satisfies the waits. The panel must show again because that load fails too.
  int started = w->received[WM_EXAM_LOAD_STARTED];
  int finished = w->received[WM_EXAM_LOAD_FINISHED];
  ASSERT_TRUE(kit::SimulateClick(InTab(0, L"err_refresh_btn")));
  EXPECT_TRUE(WaitUntil([&] { return w->received[WM_EXAM_LOAD_STARTED] > started; }, std::chrono::seconds(20)));
  EXPECT_TRUE(WaitUntil([&] { return w->received[WM_EXAM_LOAD_FINISHED] > finished; }, std::chrono::seconds(20)));
  EXPECT_TRUE(panel->IsVisible());
}

TEST_F(ExamWindowTest, TheExitPromptAnsweredNoKeepsTheWindowAndYesEndsIt) {
  Open(Page(""));
  ASSERT_NE(Loaded(kMainTabTag), nullptr);
  std::wstring asked;
  const wchar_t* answer = L"HintCancleBtn";
  // The callback holds asked and answer by reference, so assigning answer later changes which
  // button the same watch presses. Windows of another class are left alone.
  promptWatch = std::make_unique<testsupport::ModalWindowWatch>([&](kit::SkinWindow& s) {
    if (s.GetWindowClassName() != L"HintUI") return;
    if (kit::Control* c = s.FindControl(L"HintContentInfo")) asked = c->GetText();
    kit::SimulateClick(s, answer);
  });
  {
    // The click does not return before the prompt has ended. The guard bounds that to 20 s, and
    // Fired() being false shows the prompt ended by its button and not by the time limit.
    testsupport::ModalGuard guard(std::chrono::seconds(20));
    ASSERT_TRUE(kit::SimulateClick(*w, L"exit_btn"));
    EXPECT_FALSE(guard.Fired());
  }
  EXPECT_EQ(asked, L"是否关闭程序？");
  Spin(std::chrono::milliseconds(300));
  EXPECT_TRUE(w->IsAlive());
  EXPECT_TRUE(w->IsVisible());
  EXPECT_TRUE(w->IsTopMost());
  EXPECT_EQ(w->TabCount(), 1);

  answer = L"HintOkBtn";
  {
    testsupport::ModalGuard guard(std::chrono::seconds(20));
    ASSERT_TRUE(kit::SimulateClick(*w, L"exit_btn"));
    EXPECT_FALSE(guard.Fired());
  }
  ASSERT_TRUE(WaitUntil([&] { return !w->IsAlive(); }, std::chrono::seconds(20)));
  EXPECT_EQ(owner.Count("ExamWindowClosed"), 1);
  // The coordinator's notice may arrive after the window is gone, so it is waited for, unlike the
  // owner's call, which is checked directly.
  EXPECT_TRUE(WaitUntil([&] { return coordinator.Count(ui::WM_WINDOW_DESTROYED, ui::IDW_EXAM_BROWSER) == 1; }));
  EXPECT_FALSE(w->FaceCheckDone());
}

TEST_F(ExamWindowTest, ResultsGoToTheTabThatAskedLast) {
  Open(Page(""));
  web::Browser* main = Loaded(kMainTabTag);
  ASSERT_NE(main, nullptr);
  // The message is posted and the queue is then worked off, so the window has handled the result
  // when post returns and the flag can be checked at once.
  auto post = [&](unsigned id, const std::string& text) {
    kit::PostMessage(w->handle(), id, 0, 0, kit::MakePayload(text));
    kit::ProcessPostedMessages();
  };
  // Nothing bound yet: the result is dropped, but a face-check result still sets the flag.
  post(WM_EXAM_SNAPSHOT_RESULT, R"({"n":0})");
  EXPECT_FALSE(w->FaceCheckDone());
  post(WM_EXAM_FACE_CHECK_RESULT, R"({"n":1})");
  EXPECT_TRUE(w->FaceCheckDone());
  Spin(std::chrono::milliseconds(300));
  // Two quote characters are the JSON form of an empty text: neither early result was kept and
  // delivered later.
  EXPECT_EQ(Results(kMainTabTag), "\"\"");

  Eval(*main, "cef.OpenFaceCheck(); cef.ScreenAndCapture('{\"enable\":1}'); 1");
  ASSERT_TRUE(WaitUntil([&] { return w->BoundBrowser("CLIENT_SNAP_SHOT") != 0; }));
  Eval(*main, "window.open('/exam/pages/tabwindow.html?from=1'); 1");
  web::Browser* second = Loaded(kSecondTabTag);
  ASSERT_NE(second, nullptr);
  Eval(*second, "cef.OpenFaceCheck(); 1");
  // The main tab's call has already bound this name, so a test for non-zero would pass too early.
  // Comparing with the second browser's id waits until the binding has moved.
  ASSERT_TRUE(WaitUntil([&] { return w->BoundBrowser("CLIENT_FACE_RECOGNITION_BLINK") == second->GetIdentifier(); }));
  EXPECT_EQ(owner.Count("FaceCheckRequested"), 2);
  EXPECT_EQ(owner.Count(R"(ScreenCaptureRequested {"enable":1})"), 1);

  // Three results, three outcomes: the face check goes to the second tab, which asked last; the
  // snapshot goes to the main tab, the one that asked for it; the monitor result has no taker and
  // is dropped. Comparing each page's whole list also shows that neither got the other's result.
  post(WM_EXAM_FACE_CHECK_RESULT, R"({"collectStatus":1})");
  post(WM_EXAM_SNAPSHOT_RESULT, R"({"shot":2})");
  post(WM_EXAM_FACE_MONITOR_RESULT, R"({"never":"bound"})");
  EXPECT_TRUE(WaitUntil([&] {
    return Results(kSecondTabTag) == R"("CLIENT_FACE_RECOGNITION_BLINK:{\"collectStatus\":1}")";
  })) << Results(kSecondTabTag);
  EXPECT_TRUE(WaitUntil([&] { return Results(kMainTabTag) == R"("CLIENT_SNAP_SHOT:{\"shot\":2}")"; }))
      << Results(kMainTabTag);
}

TEST_F(ExamWindowTest, TheExitBarShowsUntilTheCookiesAreCollectedAndAgainAfterALogOut) {
  Open(Page("?step=1"));
  web::Browser* main = Loaded(kMainTabTag);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(Visible(L"exit_btn"));
  EXPECT_EQ(main->GetRect().top, 45) << "the page under the exit bar";
  // A page's own cookie reaches the browser's cookie store on a way of its own, not with the
  // bridge call: the page notifies once the store has it (as a page does after its login).
  Eval(*main, "document.cookie = 'exam_s=1; path=/'; 1");
  ASSERT_TRUE(WaitUntil([] {
    for (const web::Cookie& c : web::CookieManager::Global()->AllCookies()) {
      if (c.name == "exam_s") return true;
    }
    return false;
  }));
  Eval(*main, "cef.notificationClient(); 1");
  ASSERT_TRUE(WaitUntil([&] { return !Visible(L"exit_btn"); }));
  EXPECT_FALSE(Visible(L"WebCloseHorLayout"));
  // The owner is told even though the collected text is empty; the page's exam_s cookie does not
  // appear in it.
  EXPECT_EQ(owner.Count("WebCookiesReady []"), 1);
  EXPECT_EQ(main->GetRect().top, 0) << "the loaded page moves up where the bar was";

  // The page logs out: the bar is back, the owner is told, the tab goes back to its first page.
  Eval(*main, "location.href = '/exam/pages/tabwindow.html?step=2'; 1");
  ASSERT_TRUE(WaitUntil([&] { return main->GetMainFrameUrl() == Page("?step=2"); }));
  Loaded(kMainTabTag);
  Eval(*main, "cef.LoginOutFromWeb(); 1");
  ASSERT_TRUE(WaitUntil([&] { return owner.Count("WebLogout") == 1; }));
  EXPECT_TRUE(Visible(L"exit_btn"));
  EXPECT_TRUE(Visible(L"WebCloseHorLayout"));
  EXPECT_GE(main->GetRect().top, 45) << "the page under the exit bar again";
  EXPECT_TRUE(WaitUntil([&] { return main->GetMainFrameUrl() == Page("?step=1"); })) << main->GetMainFrameUrl();
}

TEST_F(ExamWindowTest, AWindowDeletedByItsOwnerEndsSilently) {
  Open(Page(""));
  ASSERT_NE(Loaded(kMainTabTag), nullptr);
  // Destroys the window without any close message. Unlike the exit prompt's path, neither the
  // owner nor the coordinator may hear of it. The pointer is null from here on, so the fixture's
  // destructor skips its close step.
  w.reset();  // replaced by a new exam window
  kit::ProcessPostedMessages();
  EXPECT_TRUE(WaitUntil([] { return web::Runtime::BrowserIds().empty(); }));
  // Gives a late callback time to arrive before the silence is checked.
  Spin(std::chrono::milliseconds(200));
  EXPECT_TRUE(owner.calls.empty()) << owner.calls.front();
  EXPECT_EQ(coordinator.Count(ui::WM_WINDOW_DESTROYED, ui::IDW_EXAM_BROWSER), 0u);
}

}  // namespace
