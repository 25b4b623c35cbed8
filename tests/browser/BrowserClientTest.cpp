// The exam browser's client driving real browsers in a test-owned kit window: pop-ups, the close
// protocol, keys, context menus, downloads, zoom, load errors, permissions, the page API's
// dispatch and the cookie hand-over.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <filesystem>

#include "browser/CBrowserClientEx.h"
#include "browser/WebTestEnvironment.h"
#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Strings.h"
#include "net/LoginCookies.h"
#include "platform/kit/MessageBox.h"
#include "platform/kit/SaveFileDialog.h"
#include "platform/web/Browser.h"
#include "platform/web/CookieManager.h"
#include "platform/web/Runtime.h"
#include "support/TestSupport.h"
#include "support/kit/MessageBoxWatch.h"

using namespace webtest;
namespace fs = std::filesystem;

namespace {

// Records every report as one line, e.g. "LoadFinished 333334 1 ok".
class Reports : public CBrowserClientExDelegate {
 public:
  // Kept in order of arrival. Add is the one place that writes here and nothing removes lines, so
  // a size noted before an action marks where that action's reports begin.
  std::vector<std::string> lines;
  // Matches the start of a line, so Count("LoadFinished") takes in all tags and both outcomes,
  // while a longer prefix such as "LoadFinished 333334" narrows it. A line shorter than the prefix
  // does not match.
  int Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; }));
  }
  // Searches from the newest report backwards. With no match it returns an empty string, so a
  // comparison in a test fails with a readable message.
  std::string Last(const std::string& prefix) const {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->compare(0, prefix.size(), prefix) == 0) return *it;
    return std::string();
  }
  void Add(const std::string& l) { lines.push_back(l); }
  static std::string N(int v) { return std::to_string(v); }

  void OnBrowserCreated(int tag, int id) override { Add("BrowserCreated " + N(tag) + " " + N(id)); }
  void OnOpenInNewTab(const std::string& url) override { Add("OpenInNewTab " + url); }
  void OnTitleChanged(int tag, const std::wstring& t) override {
    Add("TitleChanged " + N(tag) + " " + common::WideToUtf8(t));
  }
  // The Reserved callbacks are recorded too, so a stray call shows up where a test compares the
  // complete list of new reports, as PageApiDispatch does.
  void Reserved1(int) override { Add("Reserved1"); }
  void Reserved2() override { Add("Reserved2"); }
  void OnLoadingState(int tag, bool loading, bool back, bool fwd) override {
    // The three flags become digits without spaces between them: loading, with back possible and
    // forward not, ends in "110".
    Add("LoadingState " + N(tag) + " " + N(loading) + N(back) + N(fwd));
  }
  void OnLoadStarted(int tag, int id) override { Add("LoadStarted " + N(tag) + " " + N(id)); }
  void OnLoadFinished(int tag, int id, bool ok) override {
    Add("LoadFinished " + N(tag) + " " + N(id) + (ok ? " ok" : " failed"));
  }
  void OnLogoutFromWeb(int id) override { Add("LogoutFromWeb " + N(id)); }
  void Reserved3(int, const std::string&) override { Add("Reserved3"); }
  void OnFullscreenChanged(bool on) override { Add(std::string("Fullscreen ") + (on ? "on" : "off")); }
  void Reserved4(int, int) override { Add("Reserved4"); }
  void OnOpenFaceCheck(int id) override { Add("OpenFaceCheck " + N(id)); }
  void OnOpenFaceMonitor(int id, const std::string& c) override { Add("OpenFaceMonitor " + N(id) + " " + c); }
  void OnOpenScreenCutting(int id, const std::string& c) override { Add("OpenScreenCutting " + N(id) + " " + c); }
  void OnAllBrowsersClosed() override { Add("AllBrowsersClosed"); }
  void OnScreenAndCapture(int id, const std::string& c) override { Add("ScreenAndCapture " + N(id) + " " + c); }
  // The brackets make an empty text visible: it is recorded as "CookiesCollected []".
  void OnCookiesCollected(const std::string& t) override { Add("CookiesCollected [" + t + "]"); }
  void OnShowClientTitle(const std::string& t) override { Add("ShowClientTitle " + t); }
  void OnExamEnd() override { Add("ExamEnd"); }
  void OnQuitKey(bool) override { Add("QuitKey"); }
  void OnZoomChanged(int percent) override { Add("ZoomChanged " + N(percent)); }
};

// Answers the save dialog and collects message boxes in place of a candidate. The installed
// handler holds this object's address, so the object must stay where it is while browsers can ask,
// and a test should have one at a time: the destructor removes the handler for the whole process.
struct Dialogs {
  // The message boxes shown so far, "caption|text".
  std::vector<std::wstring> Boxes() const {
    // Builds a new list on each call, so a caller that polls sees boxes that came up since the
    // last look.
    std::vector<std::wstring> boxes;
    for (const auto& box : watch.Boxes()) boxes.push_back(box.caption + L"|" + box.text);
    return boxes;
  }
  testsupport::MessageBoxWatch watch;
  std::wstring nextSavePath;  // empty: the candidate cancels
  int saveAsked = 0;
  Dialogs() {
    kit::SetSaveFileDialogHandlerForTesting([this](const std::wstring&, std::wstring* path) {
      // Counted before the answer is chosen, so a cancelled dialog counts as asked as well.
      ++saveAsked;
      if (nextSavePath.empty()) return false;
      *path = nextSavePath;
      return true;
    });
  }
  ~Dialogs() { kit::SetSaveFileDialogHandlerForTesting(nullptr); }
};

// The tag a test's browser gets unless the test names another. Tests with a second tab pass 7 for
// it, so the two can be told apart in the reports.
constexpr int kTag = 333334;

// Fixture with one client, its host window and a recording delegate. Tests open pages with Open,
// act on them, and then wait on reports or page state, because the browsers work asynchronously
// and a result is seldom there when the call returns.
class Client : public ::testing::Test {
 protected:
  Client()
      : client([this](const std::string& p) {
          // Takes the place of opening a finished download: the path is noted and success
          // returned, so tests can check what would have been opened without starting a program.
          opened.push_back(p);
          return true;
        }) {
    client.SetDelegate(&reports);
    client.SetParentWindow(window.handle());
    client.SetNewTabMode(true);
    // The login cookie list is shared by the whole process, so a list left by an earlier test
    // would otherwise be handed to this test's browsers.
    net::ClearLoginCookies();
  }
  // Browsers were created with the address of client, so they are closed and waited for here,
  // while client, window and reports still exist. Member destruction starts only after this body
  // ends.
  ~Client() override {
    client.SetCloseMode(4);
    client.CloseAllBrowsers(true);
    WaitUntil([&] { return client.BrowserCount() == 0; });
    // DeveloperToolsOnlyWithTheDebugSwitch turns this global on; without the reset, KeyTable's
    // check that F12 does nothing would depend on the order of the tests.
    common::g_debugOutputEcho = false;
    // No cookie of one test reaches the next.
    if (web::CookieManager* m = web::CookieManager::Global())
      for (const web::Cookie& c : m->AllCookies()) m->DeleteCookies(c.domain, c.name);
    WaitUntil([] { return web::CookieManager::Global()->AllCookies().empty(); });
  }

  // Opens url in a new browser of the window and waits for its first load to end; returns its id.
  int Open(const std::string& url, int tag = kTag, double zoom = 0.0) {
    return OpenIn(window.handle(), url, tag, zoom);
  }
  // Returns 0 when creation is refused or no creation report comes in time, which is why tests
  // check the id first. A failed load counts as ended too, and the outcome of the wait is not
  // passed on, so a valid id does not prove that the page loaded; tests that care look at the
  // LoadFinished report.
  int OpenIn(kit::Handle parent, const std::string& url, int tag = kTag, double zoom = 0.0) {
    BrowserRecord r;
    r.tag = tag;
    r.left = 0;
    r.top = 0;
    r.right = 800;
    r.bottom = 600;
    r.url = common::Utf8ToWide(url);
    r.zoom = zoom;
    // CreateBrowser is not given the tag. The client can learn it only from this record, so the
    // record has to be queued before the browser is created.
    client.QueueCreation(r);
    // Noted before the creation call, so reports made during that call are included, while those
    // of earlier browsers with the same tag are left out.
    size_t before = reports.lines.size();
    if (!web::Runtime::CreateBrowser({parent, {0, 0, 800, 600}, url, &client})) return 0;
    int id = 0;
    WaitUntil([&] {
      // Each poll scans again from the same start, and id keeps its value between polls. The load
      // report can therefore be matched whether it arrives in the same poll as the creation report
      // or in a later one.
      for (size_t i = before; i < reports.lines.size(); ++i) {
        std::string prefix = "BrowserCreated " + std::to_string(tag) + " ";
        // The prefix ends in a space, so the number starts right after it: "BrowserCreated 333334
        // 5" gives 5.
        if (reports.lines[i].rfind(prefix, 0) == 0) id = std::atoi(reports.lines[i].c_str() + prefix.size());
        if (id && reports.lines[i].rfind("LoadFinished " + std::to_string(tag) + " " + std::to_string(id), 0) == 0)
          return true;
      }
      return false;
    });
    return id;
  }
  // For ids of living browsers only. Once a browser has closed, FromId returns null, as
  // ASelfClosingPageIsClosedThroughTheWindow checks, and the result is dereferenced here.
  web::Browser& B(int id) { return *web::Runtime::FromId(id); }
  std::string Url(int id) { return B(id).GetMainFrameUrl(); }
  // Waits for one more report starting with prefix than there were.
  bool WaitReport(const std::string& prefix, int before, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The caller takes the count before it acts. Were it taken here, a report that arrived between
    // the action and this wait would be missed and the wait would run to its limit.
    return WaitUntil([&] { return reports.Count(prefix) > before; }, limit);
  }

  // The order of the members matters: they are destroyed from the last to the first, so client
  // goes before the window, the delegate and the list that it refers to.
  HostWindow window;
  Reports reports;
  std::vector<std::string> opened;
  CBrowserClientEx client;
};

// Leaves out menus and hidden widgets. Tests compare the number before and after an action, so the
// fixture's own window does not disturb the result.
int TopLevelWindows() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QMenu*>(w)) ++n;
  return n;
}

}  // namespace

TEST_F(Client, PopUpsBecomeTabsAndNeverWindows) {
  int windows = TopLevelWindows();
  for (const char* how : {"open", "link", "dialog", "location"}) {
    // Taken before Open because the page acts by itself while loading, and its pop-up may be
    // reported before Open returns.
    int before = reports.Count("OpenInNewTab");
    int id = Open(Site(std::string("/exam/pages/popup.html?auto=") + how));
    ASSERT_NE(id, 0);
    ASSERT_TRUE(WaitReport("OpenInNewTab", before)) << how;
    std::string expected = std::string("from=") + (std::string(how) == "link" ? "link" : how);
    EXPECT_NE(reports.Last("OpenInNewTab").find(Site("/exam/pages/content.html?" + expected)), std::string::npos)
        << reports.Last("OpenInNewTab");
    EXPECT_EQ(Url(id), Site(std::string("/exam/pages/popup.html?auto=") + how));  // the opener stays
    B(id).Close(true);
  }
  EXPECT_EQ(TopLevelWindows(), windows);
  // The last opener's Close is not waited for, so one browser may still be listed at this point.
  EXPECT_LE(web::Runtime::BrowserIds().size(), 1u);
}

TEST_F(Client, WithoutNewTabModeAPopUpLoadsInPlace) {
  // Overrides the mode set by the fixture's constructor. It has to happen before Open, since the
  // page opens its pop-up without waiting for a click.
  client.SetNewTabMode(false);
  int windows = TopLevelWindows();
  int id = Open(Site("/exam/pages/popup.html?auto=open"));
  ASSERT_NE(id, 0);
  ASSERT_TRUE(WaitUntil([&] { return Url(id) == Site("/exam/pages/content.html?from=open"); })) << Url(id);
  EXPECT_EQ(reports.Count("OpenInNewTab"), 0);
  EXPECT_EQ(TopLevelWindows(), windows);
}

TEST_F(Client, ASelfClosingPageIsClosedThroughTheWindow) {
  // The window's part: WM_CLOSE with wParam 3 closes that browser in mode 1.
  window.onMessage = [&](const PostedMessage& m) {
    if (m.id == kit::WM_CLOSE && m.wParam == 3) {
      // CloseBrowser takes just the id, so the mode is set on the client beforehand.
      client.SetCloseMode(1);
      client.CloseBrowser(static_cast<int>(m.lParam));
    }
  };
  // A second tab under another tag stays open, so that closing the first must not yet be reported
  // as the end of all browsers.
  int keep = Open(Site("/exam/pages/content.html"), 7);
  int id = Open(Site("/exam/pages/close.html"));
  ASSERT_NE(id, 0);
  // This message is the last step of the chain: the page closes itself, the window gets WM_CLOSE
  // with the browser's id, its handler closes the browser, and then the tab message arrives. Once
  // it is here, the earlier steps can be checked without waiting.
  ASSERT_TRUE(WaitUntil([&] { return window.Count(CBrowserClientEx::kTabClosedMessage, 0) == 1; }));
  ASSERT_EQ(window.Count(kit::WM_CLOSE, 3), 1u);
  auto closeMsg = std::find_if(window.messages.begin(), window.messages.end(),
                               [](const PostedMessage& m) { return m.id == kit::WM_CLOSE; });
  EXPECT_EQ(closeMsg->lParam, id);
  auto tabMsg = std::find_if(window.messages.begin(), window.messages.end(),
                             [](const PostedMessage& m) { return m.id == CBrowserClientEx::kTabClosedMessage; });
  // The tab message carries the tag, whereas WM_CLOSE above carries the browser id; a handler must
  // not mix up the two numbers.
  EXPECT_EQ(tabMsg->lParam, kTag);
  EXPECT_EQ(web::Runtime::FromId(id), nullptr);
  EXPECT_EQ(reports.Count("AllBrowsersClosed"), 0);  // the other tab is still there

  client.CloseBrowser(keep);
  ASSERT_TRUE(WaitReport("AllBrowsersClosed", 0));
  // Leaves time for a doubled report to arrive, so that the count of exactly one means something.
  Spin(std::chrono::milliseconds(50));
  EXPECT_EQ(reports.Count("AllBrowsersClosed"), 1);
}

TEST_F(Client, KeyTable) {
  int id = Open(Site("/exam/pages/content.html"));
  ASSERT_NE(id, 0);
  web::Browser& b = B(id);
  // The page counts the keydown events that reach it. The counter lives in the document, so it is
  // gone after a reload and has to be installed again.
  Eval(b, "window.keys = 0; document.addEventListener('keydown', function () { ++window.keys; }); 1");

  // F5 reloads.
  int starts = reports.Count("LoadStarted");
  PressKey(b, Qt::Key_F5);
  EXPECT_TRUE(WaitReport("LoadStarted", starts));
  // The first finished load is the one Open waited for, the second is the reload. Going on earlier
  // could install the counter in the old document, which the reload then throws away.
  ASSERT_TRUE(WaitUntil([&] { return reports.Count("LoadFinished") >= 2; }));
  Eval(b, "window.keys = 0; document.addEventListener('keydown', function () { ++window.keys; }); 1");

  // F1, F10 and F12 (debug output off) do nothing, and the page never sees them.
  int windows = TopLevelWindows();
  starts = reports.Count("LoadStarted");
  for (int key : {Qt::Key_F1, Qt::Key_F10, Qt::Key_F12}) PressKey(b, key);
  // Something that must not happen gives no event to wait for, so the test allows a fixed time for
  // it to show.
  Spin(std::chrono::milliseconds(150));
  EXPECT_EQ(reports.Count("LoadStarted"), starts);
  EXPECT_FALSE(b.HasDevTools());
  EXPECT_EQ(TopLevelWindows(), windows);
  // Eval gives the result as JSON text: a number comes back as plain digits, while a string comes
  // back with its quotes, as in the Backspace test.
  EXPECT_EQ(Eval(b, "window.keys"), "0");

  // Ctrl+Q asks the window to close everything.
  PressKey(b, Qt::Key_Q, Qt::ControlModifier);
  // Checked without a wait, so the report has to be there by the time PressKey returns.
  EXPECT_EQ(reports.Count("QuitKey"), 1);
}

TEST_F(Client, BackspaceEditsTextButNeverGoesBackNorDoesTheHistory) {
  int id = Open(Site("/exam/pages/content.html"));
  ASSERT_NE(id, 0);
  web::Browser& b = B(id);
  b.LoadUrl(Site("/exam/pages/content.html?from=page"));
  ASSERT_TRUE(WaitUntil([&] { return Url(id).find("from=page") != std::string::npos && !b.IsLoading(); }));
  // There must be a page to go back to. Without this history the later check that the page stays
  // would pass whatever the keys did.
  ASSERT_TRUE(WaitUntil([&] { return b.CanGoBack(); }));
  std::string here = Url(id);

  // In a text box, a password box and an editable area Backspace deletes.
  struct Field {
    // Focuses the element and puts the caret behind its last character, so one Backspace removes
    // exactly that one: with the caret at 4 in the password box, what remains is "pas".
    const char* focus;
    const char* value;
    const char* expected;
  } fields[] = {
      {"var e = document.getElementById('box'); e.focus(); e.setSelectionRange(6, 6); 1",
       "document.getElementById('box').value", "\"abcde\""},
      {"var e = document.getElementById('secret'); e.focus(); e.setSelectionRange(4, 4); 1",
       "document.getElementById('secret').value", "\"pas\""},
      {"var e = document.getElementById('editable'); e.focus(); getSelection().collapse(e.firstChild, 4); 1",
       "document.getElementById('editable').textContent", "\"edi\""},
  };
  for (const Field& f : fields) {
    Eval(b, f.focus);
    // Script focus reaches the view with a delay. The key is sent only once the view says that it
    // accepts text, so that it is handled as typing in a field.
    ASSERT_TRUE(WaitUntil([&] { return b.InputWidget()->inputMethodQuery(Qt::ImEnabled).toBool(); })) << f.value;
    PressKey(b, Qt::Key_Backspace);
    EXPECT_TRUE(WaitUntil([&] { return Eval(b, f.value) == f.expected; })) << f.value << " " << Eval(b, f.value);
    Eval(b, "document.activeElement.blur(); 1");
    // Waits until the view has left text input; otherwise the next field's wait could be satisfied
    // by the state of this one, and its key sent too early.
    WaitUntil([&] { return !b.InputWidget()->inputMethodQuery(Qt::ImEnabled).toBool(); });
  }

  // Outside it, and with Alt+Left or the mouse's back button, the page stays.
  Eval(b, "document.activeElement.blur(); 1");
  // Asserted here, unlike in the loop, because the checks below are about keys pressed outside a
  // field and prove nothing while one still has the focus.
  ASSERT_TRUE(WaitUntil([&] { return !b.InputWidget()->inputMethodQuery(Qt::ImEnabled).toBool(); }));
  PressKey(b, Qt::Key_Backspace);
  PressKey(b, Qt::Key_Left, Qt::AltModifier);
  Click(b, 350, 350, Qt::BackButton);
  Spin(std::chrono::milliseconds(300));
  // The current address holds "from=page" and the previous history entry does not, so a step back
  // would show as a different address.
  EXPECT_EQ(Url(id), here);
  EXPECT_FALSE(b.IsLoading());
}

TEST_F(Client, DeveloperToolsOnlyWithTheDebugSwitch) {
  // The counterpart to KeyTable, where the same key with the switch off opens nothing.
  common::g_debugOutputEcho = true;
  int id = Open(Site("/exam/pages/content.html"));
  ASSERT_NE(id, 0);
  PressKey(B(id), Qt::Key_F12);
  EXPECT_TRUE(B(id).HasDevTools());
}

TEST_F(Client, ContextMenus) {
  int id = Open(Site("/exam/pages/content.html"));
  ASSERT_NE(id, 0);
  web::Browser& b = B(id);
  // A menu that should come is waited for as long as any state; "no menu" is watched for a while.
  auto menuAt = [&](const std::string& element, bool expectMenu = true) -> std::vector<std::string> {
    // A menu left open by the previous call would be found by the search below and its items
    // returned for the wrong element.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w)) m->close();
    int x = 0, y = 0;
    // A missing element comes back as a single telling item, so the comparison in the test fails
    // with the reason in its message.
    if (!CenterOf(b, element, &x, &y)) return {"no element " + element};
    Click(b, x, y, Qt::RightButton);
    QMenu* menu = nullptr;
    // The result is ignored on purpose: if no menu appears, the pointer stays null and the list
    // stays empty, which is the expected answer for the empty area.
    WaitUntil(
        [&] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
          return menu != nullptr;
        },
        expectMenu ? std::chrono::milliseconds(20000) : std::chrono::milliseconds(1500));
    std::vector<std::string> items;
    if (menu)
      for (QAction* a : menu->actions()) items.push_back(a->text().toStdString());
    return items;
  };
  EXPECT_TRUE(menuAt("empty", false).empty());
  EXPECT_EQ(menuAt("picture"), std::vector<std::string>{"图片复制"});
  EXPECT_EQ(menuAt("box"), (std::vector<std::string>{"撤销", "重做", "剪切", "复制", "粘贴", "删除", "全选"}));
  // Selects the paragraph by script and takes the focus out of the text box, so the next right
  // click meets selected page text and not an editing field.
  Eval(b,
       "var r = document.createRange(); r.selectNodeContents(document.getElementById('text'));"
       "var s = getSelection(); s.removeAllRanges(); s.addRange(r); document.activeElement.blur(); 1");
  EXPECT_EQ(menuAt("text"), std::vector<std::string>{"复制"});
}

TEST_F(Client, DownloadsGoThroughTheTemporaryFile) {
  Dialogs dialogs;
  testsupport::TempDir dir;
  // Set before the click, because the handler reads it at the moment the dialog is asked for. Both
  // downloads of this test get the same path, which is what makes the second one collide.
  dialogs.nextSavePath = common::Utf8ToWide(dir.File("report.pdf"));
  int id = Open(Site("/exam/pages/downloads.html"));
  ASSERT_NE(id, 0);
  Eval(B(id), "document.getElementById('slow').click(); 1");
  // While it runs, only the temporary file is there.
  auto names = [&] {
    std::vector<std::string> n;
    for (auto& e : fs::directory_iterator(dir.path())) n.push_back(e.path().filename().string());
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] {
    auto n = names();
    // Compares only the start of the name, so extra characters after the temporary extension are
    // accepted.
    return std::any_of(n.begin(), n.end(), [](const std::string& s) { return s.rfind("report.qvdownload", 0) == 0; });
  }));
  EXPECT_FALSE(fs::exists(dir.File("report.pdf")));

  // A second download to the same target is refused while the first runs.
  Eval(B(id), "document.getElementById('pdf').click(); 1");
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.Boxes().empty(); }));
  EXPECT_EQ(dialogs.Boxes().front(), L"提示|正在下载中");

  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir.File("report.pdf")); }, std::chrono::seconds(15)));
  EXPECT_EQ(testsupport::ReadFile(dir.File("report.pdf")).rfind("%PDF-1.4", 0), 0u);
  // More than 65536 bytes: a file holding little beyond its PDF header would pass the check above
  // but not this one.
  EXPECT_GT(fs::file_size(dir.File("report.pdf")), 64u * 1024);
  EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});
  // The file can appear under its final name before the client asks for it to be opened, so the
  // call is waited for separately.
  ASSERT_TRUE(WaitUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<std::string>{dir.File("report.pdf")});
  // Still the one box from the refused download; the successful one adds none.
  EXPECT_EQ(dialogs.Boxes().size(), 1u);
}

// A page of another site never gets a save dialog over the exam: its download is refused and logged.
TEST_F(Client, APageOfAnotherSiteCannotStartADownload) {
  Dialogs dialogs;
  testsupport::TempDir dir;
  // A valid path is offered even though no dialog should appear: if one did, the download would go
  // through and leave a file for the checks below to find.
  dialogs.nextSavePath = common::Utf8ToWide(dir.File("report.pdf"));
  int id = Open(OtherSite("/exam/pages/downloads.html"));
  ASSERT_NE(id, 0);
  Eval(B(id), "document.getElementById('pdf').click(); 1");
  const std::string log = common::WideToUtf8(common::LogFilePath(L"cef_PageApiRefused.txt"));
  const std::string refusal = "fun:[Runtime::RouteDownload],name:[download],origin:[" + OtherSite("") + "],url:[" +
                              OtherSite("/exam/pages/report.pdf") + "],err:[refused]";
  ASSERT_TRUE(WaitUntil([&] { return testsupport::ReadFile(log).find(refusal) != std::string::npos; }))
      << "refusal not logged: " << testsupport::ReadFile(log);
  // The log entry shows that the refusal happened; the pause after it gives a late dialog or file
  // the chance to appear.
  Spin(std::chrono::milliseconds(200));
  EXPECT_EQ(dialogs.saveAsked, 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // The exam site's own page still downloads.
  int own = Open(Site("/exam/pages/downloads.html"), 7);
  ASSERT_NE(own, 0);
  Eval(B(own), "document.getElementById('pdf').click(); 1");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir.File("report.pdf")); }, std::chrono::seconds(15)));
  // The count covers both pages, so a value of 1 also confirms that the refused page never asked.
  EXPECT_EQ(dialogs.saveAsked, 1);
}

TEST_F(Client, AScriptIsSavedButNeverOpened) {
  Dialogs dialogs;
  testsupport::TempDir dir;
  dialogs.nextSavePath = common::Utf8ToWide(dir.File("setup.sh"));
  int id = Open(Site("/exam/pages/downloads.html"));
  ASSERT_NE(id, 0);
  Eval(B(id), "document.getElementById('script').click(); 1");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir.File("setup.sh")); }));
  // The file is there already, so an attempt to open it would come about now. The pause keeps the
  // check below from passing just because it ran too early.
  Spin(std::chrono::milliseconds(100));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(testsupport::ReadFile(dir.File("setup.sh")).rfind("#!/bin/sh", 0), 0u);
  EXPECT_TRUE(CBrowserClientEx::LooksRunnable(dir.File("setup.sh")));
}

TEST_F(Client, ClosingTheTabEndsItsDownload) {
  Dialogs dialogs;
  testsupport::TempDir dir;
  dialogs.nextSavePath = common::Utf8ToWide(dir.File("report.pdf"));
  int id = Open(Site("/exam/pages/downloads.html"));
  ASSERT_NE(id, 0);
  Eval(B(id), "document.getElementById('slow').click(); 1");
  // Any entry in the folder will do: it shows that the download has begun writing, so closing the
  // tab really interrupts it.
  ASSERT_TRUE(WaitUntil([&] { return !fs::is_empty(dir.path()); }));
  client.SetCloseMode(1);
  client.CloseBrowser(id);
  ASSERT_TRUE(WaitUntil([&] { return client.BrowserCount() == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return fs::is_empty(dir.path()); }));  // the partial file is gone
  // Its target is free again for the next tab.
  int next = Open(Site("/exam/pages/downloads.html"), 7);
  ASSERT_NE(next, 0);
  Eval(B(next), "document.getElementById('pdf').click(); 1");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir.File("report.pdf")); }));
  // The streamed text is evaluated only when the check fails, and then the list has a first
  // element; front() is not called on an empty list.
  EXPECT_TRUE(dialogs.Boxes().empty()) << common::WideToUtf8(dialogs.Boxes().front());
  EXPECT_FALSE(fs::exists(dir.File("report.qvdownload")));
}

// Plain string work that needs no browser, hence no fixture. Only the part after the last dot is
// replaced, so "archive.tar.gz" keeps its ".tar", and a name without a dot gets the extension
// appended.
TEST(DownloadPaths, TemporaryPathReplacesTheFileNamesExtension) {
  EXPECT_EQ(CBrowserClientEx::TemporaryDownloadPath("/a/report.pdf"), "/a/report.qvdownload");
  EXPECT_EQ(CBrowserClientEx::TemporaryDownloadPath("/a/archive.tar.gz"), "/a/archive.tar.qvdownload");
  EXPECT_EQ(CBrowserClientEx::TemporaryDownloadPath("/a/README"), "/a/README.qvdownload");
  // A dot of a folder does not count.
  EXPECT_EQ(CBrowserClientEx::TemporaryDownloadPath("/home/x.y/README"), "/home/x.y/README.qvdownload");
}

TEST_F(Client, ZoomStopsAtTheEndsAndThePageFollows) {
  struct Case {
    // Each case starts half a level before an end, 3.5 below 4.0 and -1.5 above -2.0, so one step
    // reaches the end and a second one must change nothing.
    double start;
    bool zoomIn;
    int percent;
    double ratio;
  } cases[] = {{3.5, true, 200, 2.0}, {-1.5, false, 50, 0.5}};
  for (const Case& c : cases) {
    int id = Open(Site("/exam/pages/content.html"), kTag, c.start);
    ASSERT_NE(id, 0);
    std::string width100 = "800";
    client.ZoomStep(id, c.zoomIn);
    EXPECT_EQ(reports.Last("ZoomChanged"), "ZoomChanged " + std::to_string(c.percent));
    int reportsBefore = reports.Count("ZoomChanged");
    client.ZoomStep(id, c.zoomIn);  // at the end: nothing changes
    EXPECT_EQ(reports.Count("ZoomChanged"), reportsBefore);
    // The record has to hold the level itself, 4.0 or -2.0, while the report gives the percentage,
    // 200 or 50.
    BrowserRecord r;
    ASSERT_TRUE(client.GetRecord(id, &r));
    EXPECT_EQ(r.zoom, c.zoomIn ? 4.0 : -2.0);
    // Written out by hand because the page prints the ratio as "2" or "0.5", whereas
    // std::to_string would give "2.000000".
    std::string expectedRatio = c.ratio == 2.0 ? "2" : "0.5";
    EXPECT_TRUE(WaitUntil([&] { return Eval(B(id), "window.devicePixelRatio") == expectedRatio; }))
        << Eval(B(id), "window.devicePixelRatio");
    // The view is 800 pixels wide, so the page measures 800 / 2.0 = 400 at 200 percent and 800 /
    // 0.5 = 1600 at 50 percent.
    EXPECT_EQ(Eval(B(id), "window.innerWidth"), std::to_string(static_cast<int>(800 / c.ratio)));
    client.ZoomReset(id);
    EXPECT_EQ(reports.Last("ZoomChanged"), "ZoomChanged 100");
    B(id).Close(true);
    // Waits for the browser to go, so that the next case starts with none open.
    WaitUntil([&] { return client.BrowserCount() == 0; });
  }
}

TEST_F(Client, AnUnreachablePageFailsAndIsLogged) {
  const testsupport::RefusingPort refusing;
  ASSERT_GT(refusing.port(), 0);
  std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/exam";
  // Open still returns an id here, since a load report ending in "failed" has the same beginning
  // as one ending in "ok".
  int id = Open(url);
  ASSERT_NE(id, 0);
  EXPECT_EQ(reports.Last("LoadFinished"),
            "LoadFinished " + std::to_string(kTag) + " " + std::to_string(id) + " failed");
  std::string log = testsupport::ReadFile(common::WideToUtf8(common::LogFilePath(L"cef_OnLoadErrorOut.txt")));
  EXPECT_NE(log.find("func:[CBrowserClientEx::OnLoadError]"), std::string::npos) << log;
  // -102 is Chromium's code for a refused connection, so this also shows that the load failed for
  // the intended reason.
  EXPECT_NE(log.find("errcode:[-102]"), std::string::npos) << log;
  EXPECT_NE(log.find("furl:[" + url), std::string::npos) << log;
  // The text of this second log is searched for in the ANSI encoding, unlike the first log's; the
  // UTF-8 bytes of the literal have to be converted before the comparison.
  EXPECT_NE(testsupport::ReadFile(common::WideToUtf8(common::LogFilePath(L"cef_OnLoadError.txt")))
                .find(common::Utf8ToAnsi("存在错误提示")),
            std::string::npos);
  // The next page loads fine again: the failure does not stick.
  client.LoadUrl(id, common::Utf8ToWide(Site("/exam/pages/content.html")));
  // The newest load report so far ends in "failed", so " ok" can only come from the new page.
  ASSERT_TRUE(WaitUntil([&] { return reports.Last("LoadFinished").find(" ok") != std::string::npos; }));
}

TEST_F(Client, CameraOnlyForTheExamSite) {
  int id = Open(Site("/exam/pages/api.html?camera=1"));
  ASSERT_NE(id, 0);
  EXPECT_TRUE(WaitUntil([&] { return Eval(B(id), "document.getElementById('camera').textContent") == "\"granted\""; }))
      << Eval(B(id), "document.getElementById('camera').textContent");
  // The same browser moves to the other site, so the permission granted a moment ago must not
  // carry over. Until the new page has loaded, the old "granted" text simply keeps the wait going.
  client.LoadUrl(id, common::Utf8ToWide(OtherSite("/exam/pages/api.html?camera=1")));
  EXPECT_TRUE(WaitUntil([&] {
    return Eval(B(id), "document.getElementById('camera').textContent").find("denied") != std::string::npos;
  })) << Eval(B(id), "document.getElementById('camera').textContent");
}

TEST_F(Client, PageApiDispatch) {
  int id = Open(Site("/exam/pages/api.html"));
  ASSERT_NE(id, 0);
  std::string n = std::to_string(id);
  struct Case {
    const char* call;
    std::string report;  // "" when nothing must reach the delegate
  } cases[] = {
      {"cef.OpenFaceCheck()", "OpenFaceCheck " + n},
      {"cef.OpenFaceMonitor('{\"m\":1}')", "OpenFaceMonitor " + n + " {\"m\":1}"},
      {"cef.OpenFaceMonitor('')", ""},
      {"cef.OpenFaceMonitor(7)", ""},
      {"cef.OpenScreenCutting('{\"s\":2}')", "OpenScreenCutting " + n + " {\"s\":2}"},
      {"cef.ScreenAndCapture('{\"c\":3}')", "ScreenAndCapture " + n + " {\"c\":3}"},
      {"cef.ShowClientTitle('考试')", "ShowClientTitle 考试"},
      {"cef.ExamEnd()", "ExamEnd"},
      {"cef.LoginOutFromWeb()", "LogoutFromWeb " + n},
  };
  int round = 0;
  for (const Case& c : cases) {
    // All reports from here on are compared, not just those of the expected kind, so a call that
    // triggers an additional report fails as well.
    size_t before = reports.lines.size();
    // Every call is followed by a marker, so "nothing" is seen as soon as the marker arrives.
    std::string marker = "marker" + std::to_string(++round);
    Eval(B(id), std::string(c.call) + "; cef.ShowClientTitle('" + marker + "'); 1");
    ASSERT_TRUE(WaitUntil([&] { return reports.Last("ShowClientTitle") == "ShowClientTitle " + marker; })) << c.call;
    std::vector<std::string> got(reports.lines.begin() + static_cast<long>(before), reports.lines.end());
    // Removes the marker alone. The title report of the ShowClientTitle case has a different text
    // and stays in the list.
    got.erase(std::remove(got.begin(), got.end(), "ShowClientTitle " + marker), got.end());
    if (c.report.empty()) EXPECT_TRUE(got.empty()) << c.call << ": " << (got.empty() ? "" : got.front());
    else EXPECT_EQ(got, std::vector<std::string>{c.report}) << c.call;
  }
}

namespace {
// The result points into the list that was passed in, so that list must outlive it; callers keep a
// snapshot in a local variable instead of passing a temporary. Null means that there is no cookie
// of that name.
const net::LoginCookie* FindCookie(const net::LoginCookies& list, const std::string& name) {
  for (const net::LoginCookie& c : list)
    if (c.name == name) return &c;
  return nullptr;
}
}  // namespace

TEST_F(Client, TheLoginCookiesReachTheNewBrowserAsTheyAre) {
  net::LoginCookie sess;
  sess.hasExpires = 1;
  sess.httpOnly = 1;
  sess.secure = 1;
  sess.name = "sess";
  sess.value = "s1";
  sess.domain = "127.0.0.1";
  sess.path = "/";
  sess.expires = "Wed, 21 Oct 2026 07:28:00 GMT";
  // Filled before the browser exists, because the cookie has to be in place for its very first
  // request.
  net::LoginCookieList::Instance().Replace({sess});
  Sim().ClearEvents();
  int id = Open(Site("/exam/pages/content.html?first=1"));
  ASSERT_NE(id, 0);
  // The very first request of the browser already carries it (the exam site knows the candidate).
  std::vector<testsupport::SimEvent> first;
  // The query "first=1" singles out the page's own request from others the browser may send, such
  // as those for resources of the page.
  for (const testsupport::SimEvent& e : Sim().Events())
    if (e.target == "/exam/pages/content.html?first=1") first.push_back(e);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].cookie.find("sess=s1"), std::string::npos) << first[0].cookie;
  // And the client's user agent and language.
  std::map<std::string, std::string> headers;
  for (const auto& [k, v] : first[0].headers) {
    std::string key = k;
    // HTTP header names are not case-sensitive, so they are brought to lower case before the
    // lookup. The unsigned char parameter matters, because std::tolower is undefined for negative
    // values.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
    headers[key] = v;
  }
  EXPECT_EQ(headers["user-agent"], "TavroWebExamSystem-test");
  EXPECT_EQ(headers["accept-language"].rfind("zh-CN", 0), 0u) << headers["accept-language"];
  web::CookieManager* m = web::CookieManager::Global();
  std::vector<web::Cookie> seen;
  // The visitor may be called after VisitUrlCookies has returned, so each attempt empties the
  // list, asks again and lets events run for a moment before looking.
  ASSERT_TRUE(WaitUntil([&] {
    seen.clear();
    m->VisitUrlCookies(Site("/exam/pages/content.html"), true, [&](const web::Cookie& c, int, int, bool&) {
      seen.push_back(c);
      return true;
    });
    Spin(std::chrono::milliseconds(10));
    return !seen.empty();
  }));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "sess");
  EXPECT_EQ(seen[0].value, "s1");
  EXPECT_TRUE(seen[0].httpOnly);
  EXPECT_TRUE(seen[0].secure);
  EXPECT_EQ(Eval(B(id), "document.cookie"), "\"\"");  // HTTP-only: the page cannot read it
}

TEST_F(Client, NotificationCollectsThePagesCookiesAndLogOutDeletesThem) {
  int id = Open(Site("/exam/pages/cookies.html"));
  ASSERT_NE(id, 0);
  Eval(B(id), "cef.notificationClient(); 1");
  ASSERT_TRUE(WaitReport("CookiesCollected", 0));
  net::LoginCookies list = net::LoginCookieList::Instance().Snapshot();
  ASSERT_EQ(list.size(), 3u);
  ASSERT_TRUE(FindCookie(list, "page_a") && FindCookie(list, "page_h") && FindCookie(list, "page_s"));
  EXPECT_EQ(FindCookie(list, "page_h")->httpOnly, 1);
  EXPECT_EQ(FindCookie(list, "page_s")->secure, 1);
  // Both flags are 0 or 1, so a sum of 0 means that neither is set on the plain cookie.
  EXPECT_EQ(FindCookie(list, "page_a")->httpOnly + FindCookie(list, "page_a")->secure, 0);
  EXPECT_EQ(FindCookie(list, "page_a")->domain, "127.0.0.1");
  EXPECT_EQ(reports.Last("CookiesCollected"), "CookiesCollected []");
  // The candidate's session never reaches the disk: no file of the profile holds it.
  for (auto& e : fs::recursive_directory_iterator(WorkDir() + "cache")) {
    if (e.is_regular_file()) {
      EXPECT_EQ(testsupport::ReadFile(e.path().string()).find("page_h"), std::string::npos) << e.path();
    }
  }

  // A second visit replaces the list instead of adding to it.
  Eval(B(id), "cef.notificationClient(); 1");
  ASSERT_TRUE(WaitReport("CookiesCollected", 1));
  EXPECT_EQ(net::LoginCookieList::Instance().Snapshot().size(), 3u);
  EXPECT_EQ(reports.Count("CookiesCollected"), 2);

  // Log-out: the listed cookies leave the browser and the list is empty.
  Eval(B(id), "cef.LoginOutFromWeb(); 1");
  ASSERT_TRUE(WaitReport("LogoutFromWeb", 0));
  // The list must be empty as soon as the log-out is reported, whereas the browser's own cookies
  // are deleted with a delay and are waited for below.
  EXPECT_TRUE(net::LoginCookieList::Instance().Empty());
  EXPECT_TRUE(WaitUntil([] { return web::CookieManager::Global()->AllCookies().empty(); }));
  // Collected again now, the page reports nothing: it has no cookies left.
  Eval(B(id), "cef.notificationClient(); cef.ShowClientTitle('after'); 1");
  ASSERT_TRUE(WaitUntil([&] { return reports.Last("ShowClientTitle") == "ShowClientTitle after"; }));
  Spin(std::chrono::milliseconds(100));
  EXPECT_EQ(reports.Count("CookiesCollected"), 2);
  EXPECT_TRUE(net::LoginCookieList::Instance().Empty());
}

TEST_F(Client, ABrowserEndsWithItsWindow) {
  auto other = std::make_unique<HostWindow>();
  // Opened in a window of its own, so that this window can be destroyed while the fixture's client
  // and reports stay alive to notice it.
  int id = OpenIn(other->handle(), Site("/exam/pages/content.html"));
  ASSERT_NE(id, 0);
  other.reset();  // the kit deletes the window's child widgets, the view among them
  EXPECT_TRUE(WaitReport("AllBrowsersClosed", 0));
  EXPECT_EQ(web::Runtime::FromId(id), nullptr);
  EXPECT_EQ(client.BrowserCount(), 0u);
}

TEST_F(Client, FullScreenOfThePageIsReported) {
  int id = Open(Site("/exam/pages/fullscreen.html"));
  ASSERT_NE(id, 0);
  // A click may reach the view before the page takes input (first frame, or the relayout of the
  // full-screen switch): click again until the page's request comes.
  auto clickUntil = [&](int x, int y, const std::string& report) {
    // Up to five clicks with two seconds each, so the test gives up after about ten seconds.
    // Waiting from a count of 0 works because each of the two reports is expected here for the
    // first time.
    for (int attempt = 0; attempt < 5; ++attempt) {
      Click(B(id), x, y);
      if (WaitReport(report, 0, std::chrono::seconds(2))) return true;
    }
    return false;
  };
  ASSERT_TRUE(clickUntil(100, 50, "Fullscreen on"));  // a user gesture: the page may ask for full screen
  // The report may come before the page has switched. Waiting for the page's own state keeps the
  // second click from landing in the old layout.
  EXPECT_TRUE(WaitUntil([&] { return Eval(B(id), "document.fullscreenElement !== null") == "true"; }));
  EXPECT_TRUE(clickUntil(100, 170, "Fullscreen off"));
}

TEST_F(Client, ABrokenDownloadFailsAndFreesItsTarget) {
  Dialogs dialogs;
  testsupport::TempDir dir;
  dialogs.nextSavePath = common::Utf8ToWide(dir.File("report.pdf"));
  int id = Open(Site("/exam/pages/downloads.html"));
  ASSERT_NE(id, 0);
  Eval(B(id), "document.getElementById('cut').click(); 1");  // the server stops halfway
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.Boxes().empty(); }));
  // The message names the full target path, with the failure text on a second line after a
  // carriage return and line feed.
  EXPECT_EQ(dialogs.Boxes().front(), L"提示|" + common::Utf8ToWide(dir.File("report.pdf")) + L"\r\n下载失败");
  EXPECT_TRUE(opened.empty());
  // Given up: nothing of it stays, and the same target can be downloaded again.
  EXPECT_TRUE(WaitUntil([&] { return fs::is_empty(dir.path()); })) << fs::directory_iterator(dir.path())->path();
  Eval(B(id), "document.getElementById('pdf').click(); 1");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir.File("report.pdf")); }));
  // Still the one failure box. A target that had not been released would have brought up a second
  // one, as in DownloadsGoThroughTheTemporaryFile.
  EXPECT_EQ(dialogs.Boxes().size(), 1u);
}
