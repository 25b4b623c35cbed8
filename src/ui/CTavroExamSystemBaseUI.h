#pragma once
// The base of every skinned window the coordinator creates: creation forms, the layout load with
// its failure rules, the end report to the coordinator (WM_WINDOW_DESTROYED), refusal to be
// hidden, caption dragging, and the keys and double clicks that must do nothing.
//
// Lifetime: the coordinator constructs the object with new, sets its delegate, calls one Create*
// operation and deletes the object when WM_WINDOW_DESTROYED (wParam = window id) arrives at the
// notify window. Everything runs on the GUI thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/kit/SkinWindow.h"

namespace ui {

class CTavroExamSystemBaseUI : public kit::SkinWindow {
 public:
  CTavroExamSystemBaseUI();
  ~CTavroExamSystemBaseUI() override;

  // Coordinator as parent and as receiver of WM_WINDOW_DESTROYED; centred, shown and activated.
  kit::Handle CreateCentered(int windowId, const std::wstring& className, const std::wstring& skinFile,
                             kit::Handle parent, const std::wstring& title);
  // As CreateCentered, but the report goes to notifyWindow and the window is not centred.
  kit::Handle CreateOwned(int windowId, const std::wstring& className, const std::wstring& skinFile, kit::Handle parent,
                          const std::wstring& title, kit::Handle notifyWindow);
  // The overlay of the face window: id IDW_TOP, not shown by this call.
  kit::Handle CreateTop(const std::wstring& className, const std::wstring& skinFile, kit::Handle parent,
                        const std::wstring& title, kit::Handle notifyWindow);
  // The alert window: id IDW_APP_ALERT, nobody is notified; the caller runs it with ShowModal.
  kit::Handle CreateAlert(const std::wstring& className, const std::wstring& skinFile, kit::Handle parent,
                          const std::wstring& title);

  std::wstring GetWindowClassName() const override { return className_; }
  std::wstring GetSkinFile() const override { return skinFile_; }
  int GetWindowId() const { return windowId_; }
  kit::Handle GetNotifyWindow() const { return notifyWindow_; }
  // Subclasses that must hide themselves clear the flag first.
  void SetKeepVisible(bool keep) { keepVisible_ = keep; }
  bool GetKeepVisible() const { return keepVisible_; }

  // Whole primary screen, top-most.
  virtual void ToMaxScreen();

  std::intptr_t HandleMessage(kit::Message& msg) override;

 protected:
  void OnCreate() override;
  int OnNcHitTest(QPoint clientPoint) override;
  std::intptr_t MessageHandler(kit::Message& msg, bool& handled) override;
  std::intptr_t HandleCustomMessage(kit::Message& msg, bool& handled) override;
  void OnFinalMessage(kit::Handle handle) override;
  // lParam of WM_WINDOW_DESTROYED (the verification window sends its key).
  virtual std::intptr_t DestroyedLParam() const { return 0; }
  // The DPI read at construction, applied in each subclass's InitWindow.
  void ApplyDPI() { SetDPI(dpi_); }
  int dpi_ = 96;
  std::wstring spare_;

 private:
  kit::Handle notifyWindow_ = 0;
  int windowId_ = 0;
  bool keepVisible_ = true;
  std::wstring className_;
  std::wstring skinFile_;
};

// The layout load every skinned window of the program performs in OnCreate: the caption and
// border bits leave the style, the skin comes from the source kit::GetResourceType() names, the
// layout is built and attached, then init runs. A missing or empty skin source leaves the window
// blank (false). A layout that cannot be built shows "加载资源文件失败" / "Duilib" and ends the
// process with exit code 1.
bool LoadWindowSkin(kit::SkinWindow& window, const std::function<void()>& init);

// Hit test by the control classes under the cursor (shared with the prompts).
int CaptionHitTest(const kit::SkinWindow& window, QPoint clientPoint);

// DPI change: new DPI in the paint manager, suggested rectangle, relayout, select the option named
// after the DPI when the layout has one.
void ApplyDpiChange(kit::SkinWindow& window, const kit::Message& msg);

}  // namespace ui
