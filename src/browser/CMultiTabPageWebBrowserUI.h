#pragma once
// The window in which the candidate takes the exam: whole screen, top-most, never hidden, moved or
// resized while lock mode is on, at most two tabs (the main page and one page it opened). It
// owns one browser client, turns the client's reports into window messages (all window work on
// the GUI thread), keeps the page callbacks' bindings (callback name -> browser) and delivers
// face-check, monitoring, lock-mode and capture results to the page that asked.
//
// Created by the coordinator (CreateExamWindow), which is its owner through
// CMultiTabPageWebBrowserUIDelegate, gets WM_WINDOW_DESTROYED 1004 when it is gone and deletes
// the object then. A window deleted by its owner while it lives (replaced by a new exam window)
// neither calls OnExamWindowClosed nor reports.
//
// Port choices:
//  - Creation styles are the kit's: the window is a frameless top-level owned by the coordinator.
//  - The tab delegate of the tab control (four operations without effect here) is not built.
//  - Timer 2023 (lock mode) puts the window back where lock mode keeps it: top-most, and while
//    the page is not in full screen, over the whole screen, mapped and not minimised. A window
//    manager moves, sizes or minimises a window without asking it first, so the refusal at
//    WM_WINDOWPOSCHANGING alone does not hold it; SetLockMode is the one switch of the lock.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "browser/CBrowserClientEx.h"
#include "browser/CBrowserClientExDelegate.h"
#include "browser/CMultiTabPageWebBrowserUIDelegate.h"
#include "browser/CSingleWebBrowserUI.h"
#include "ui/CTavroExamSystemBaseUI.h"

namespace exam {

// Messages of the exam window (heap records travel as payloads).
constexpr unsigned WM_EXAM_FACE_CHECK_RESULT = 0x66A;    // payload std::string: JSON for CLIENT_FACE_RECOGNITION_BLINK
constexpr unsigned WM_EXAM_FACE_MONITOR_RESULT = 0x66B;  // payload std::string: CLIENT_FACE_COLLECTION
constexpr unsigned WM_EXAM_LIFECYCLE_RESULT = 0x66C;     // payload std::string: CLIENT_WEB_LIFECYCLE
constexpr unsigned WM_EXAM_SNAPSHOT_RESULT = 0x66D;      // payload std::string: CLIENT_SNAP_SHOT
constexpr unsigned WM_EXAM_LOCK_MODE = 0x672;            // lParam > 0 lock mode on, otherwise off
constexpr unsigned WM_EXAM_WEB_LOGOUT = 0x673;           // wParam 0, lParam browser id
constexpr unsigned WM_EXAM_OPEN_IN_NEW_TAB = 0x1A19;     // payload std::string: UTF-8 address
constexpr unsigned WM_EXAM_BROWSER_CREATED = 0x1A1A;     // wParam tag, lParam browser id
constexpr unsigned WM_EXAM_TITLE_CHANGED = 0x1A1C;       // payload TabTitle
constexpr unsigned WM_EXAM_FULLSCREEN = 0x1A1D;          // lParam 1 on, 0 off
constexpr unsigned WM_EXAM_LOAD_STARTED = 0x1A20;        // wParam tag, lParam browser id
constexpr unsigned WM_EXAM_LOAD_FINISHED = 0x1A21;       // payload LoadResult
constexpr unsigned WM_EXAM_TAB_CLOSED = CBrowserClientEx::kTabClosedMessage;  // 0x1A22, lParam tag
constexpr unsigned WM_EXAM_CREATE_FAILED = 0x1A24;
constexpr unsigned WM_EXAM_COOKIES_READY = 0x1A26;  // lParam 0
constexpr unsigned WM_EXAM_ZOOM_CHANGED = 0x1A2B;   // lParam percent

// WM_CLOSE codes the window honours (any other is ignored).
enum CloseCode : int {
  kCloseProgram = 1,    // exit confirmed, system close, Ctrl+Q: every browser closes
  kCloseTab = 2,        // a tab's close button, lParam tag
  kCloseBrowser = 3,    // the client's close protocol, lParam browser id
  kCloseSecondTab = 4,  // the page's ExamEnd
  kCloseWindow = 5,     // every browser has closed: the window really closes
};

constexpr unsigned kTopMostTimerId = 2023;
constexpr unsigned kTopMostTimerPeriodMs = 1000;
constexpr int kMainTabTag = 333334;
constexpr int kSecondTabTag = 333335;

struct TabTitle {
  int tag = 0;
  std::wstring title;
};
struct LoadResult {
  int tag = 0;
  int browserId = 0;
  bool ok = false;
};

}  // namespace exam

class CMultiTabPageWebBrowserUI : public ui::CTavroExamSystemBaseUI, public CBrowserClientExDelegate {
 public:
  CMultiTabPageWebBrowserUI();
  ~CMultiTabPageWebBrowserUI() override;

  void SetDelegate(CMultiTabPageWebBrowserUIDelegate* owner) { owner_ = owner; }
  // Empty: the first page is MainWebURL.ini's address + "/exam/test/examcode".
  void SetStartUrl(const std::wstring& url) { startUrl_ = url; }
  const std::wstring& GetStartUrl() const { return startUrl_; }
  // Creates, initialises (full screen) and shows the window, owned by parent (the coordinator);
  // notify gets WM_WINDOW_DESTROYED 1004 (whichever id opened it). 0 on failure.
  kit::Handle CreateExamWindow(kit::Handle parent, kit::Handle notify);

  // Any thread: a face-check result has been handled since the last browser closed. The flag is
  // shared so that a reader keeps a valid flag whatever happens to the window.
  bool FaceCheckDone() const { return faceCheckDone_->load(); }
  std::shared_ptr<const std::atomic<bool>> FaceCheckDoneFlag() const { return faceCheckDone_; }

  // The lock: lock mode on keeps the window full screen and top-most (timer 2023) and refuses to
  // hide, move or size it. The only place the lock is switched.
  void SetLockMode(bool on);
  bool IsLockMode() const { return lockMode_; }
  // Told of every switch of the lock mode while the window lives, and of false when it goes: the
  // program holds the desktop layer's window lock (keyboard grab, defence of the window's place
  // against the window manager) on this window while lock mode is on.
  void SetLockObserver(std::function<void(bool on)> observer) { lockObserver_ = std::move(observer); }

  // GUI thread (tests, diagnostics).
  int TabCount() const;
  int CurrentTabTag() const;
  int BrowserIdOf(int tag) const;
  std::wstring AddressOf(int tag) const;
  // The browser bound to a page-callback name (0: none).
  int BoundBrowser(const std::string& callbackName) const;
  CBrowserClientEx* Client() const { return client_.get(); }

  std::intptr_t HandleMessage(kit::Message& msg) override;

  // CBrowserClientExDelegate: every report becomes a message to this window, except the page
  // API's requests (bound here, then the owner is called) and the last browser closing.
  void OnBrowserCreated(int tag, int browserId) override;
  void OnOpenInNewTab(const std::string& url) override;
  void OnTitleChanged(int tag, const std::wstring& title) override;
  void Reserved1(int) override {}
  void Reserved2() override {}
  void OnLoadingState(int, bool, bool, bool) override {}
  void OnLoadStarted(int tag, int browserId) override;
  void OnLoadFinished(int tag, int browserId, bool ok) override;
  void OnLogoutFromWeb(int browserId) override;
  void Reserved3(int, const std::string&) override {}
  void OnFullscreenChanged(bool fullscreen) override;
  void Reserved4(int, int) override {}
  void OnOpenFaceCheck(int browserId) override;
  void OnOpenFaceMonitor(int browserId, const std::string& config) override;
  void OnOpenScreenCutting(int browserId, const std::string& config) override;
  void OnAllBrowsersClosed() override;
  void OnScreenAndCapture(int browserId, const std::string& config) override;
  void OnCookiesCollected(const std::string& text) override;
  void OnShowClientTitle(const std::string&) override {}
  void OnExamEnd() override;
  void OnQuitKey(bool) override;
  void OnZoomChanged(int percent) override;

  // Whole screen, top-most (debug line with the rectangle when the debug-output switch is on).
  void ToMaxScreen() override;

 protected:
  void InitWindow() override;
  void Notify(kit::NotifyMsg& msg) override;
  void OnClick(kit::NotifyMsg& msg) override;
  std::intptr_t HandleCustomMessage(kit::Message& msg, bool& handled) override;
  void OnFinalMessage(kit::Handle handle) override;

 private:
  enum { kSlots = 2 };
  static int SlotTag(int slot) { return slot == 0 ? exam::kMainTabTag : exam::kSecondTabTag; }

  void OpenPage(int slot, const std::wstring& url, bool fixed);
  bool CreateBrowserWnd(int tag, const std::wstring& url, const QRect& rc, double zoom);
  QRect BrowserRect(bool progressRoom) const;
  void ShowExitBar(bool show);
  void PlaceExitButton();
  // The tab's close button sits 6 from its item's right edge.
  void PlaceTabCloseButton(CSingleWebBrowserUI& tab);
  void SelectTab(int tag);
  void OnWindowSize();
  void LayoutTab(CSingleWebBrowserUI& tab);
  void OnLoadStartedMsg(int tag);
  void OnLoadFinishedMsg(const exam::LoadResult& r);
  void OnTabClosed(int tag);
  void OnClose(const kit::Message& msg);
  void DeliverResult(const char* callbackName, const kit::Message& msg);
  void Bind(const char* callbackName, int browserId);
  void AskToClose();
  void OnPageFullscreen(bool on);
  void EnforceLock();
  void DestroyTabs();
  // Under the slot lock.
  CSingleWebBrowserUI* TabByTag(int tag) const;
  CSingleWebBrowserUI* CurrentBrowserTab() const { return current_; }

  CMultiTabPageWebBrowserUIDelegate* owner_ = nullptr;
  std::wstring startUrl_;
  std::wstring firstUrl_;  // the address of the first page
  std::unique_ptr<CBrowserClientEx> client_;
  std::unique_ptr<CSingleWebBrowserUI> slots_[kSlots];
  CSingleWebBrowserUI* current_ = nullptr;
  kit::Container* strip_ = nullptr;    // "WebTitle_HLayout"
  kit::TabLayout* content_ = nullptr;  // "WebContent_TLayout"
  mutable std::mutex registryLock_;
  std::map<std::string, int> registry_;
  std::shared_ptr<std::atomic<bool>> faceCheckDone_ = std::make_shared<std::atomic<bool>>(false);
  bool lockMode_ = true;
  std::function<void(bool)> lockObserver_;
  bool sizedByUser_ = false;
  bool skipNextSize_ = true;
  bool pageFullscreen_ = false;
  bool deletedByOwner_ = false;
  int unexposedTicks_ = 0;
  QRect savedRect_;
};
