#pragma once
// One tab of the exam window: its title item in the tab strip, its content item in the tab layout
// (error panel, progress bar, the area the browser view covers), and what the window knows of it.
// The control tree owns the items; the window builds them with Attach and takes them out with
// Detach before it deletes the tab. GUI thread.
#include <string>

#include "platform/kit/Controls.h"

namespace kit {
class SkinWindow;
}

class CSingleWebBrowserUI {
 public:
  CSingleWebBrowserUI(int tag, int dpi);

  // Builds "WebBrowerTitleItem.xml" into strip and "WebBrowerContentItem.xml" into content; false
  // (nothing added) when a layout cannot be built.
  bool Attach(kit::SkinWindow& window, kit::Container* strip, kit::TabLayout* content, std::wstring* error);
  // Removes (and so deletes) both items.
  void Detach(kit::Container* strip, kit::TabLayout* content);

  int GetTag() const { return tag_; }
  unsigned GetTimerId() const { return static_cast<unsigned>(tag_); }
  const std::wstring& GetAddress() const { return address_; }
  void SetAddress(const std::wstring& address) { address_ = address; }
  bool IsFixed() const { return fixed_; }
  void SetFixed(bool fixed) { fixed_ = fixed; }
  // The address the browser was asked to start with (a later address set before the browser
  // exists must be loaded once it does).
  const std::wstring& GetCreatedWith() const { return createdWith_; }
  void SetCreatedWith(const std::wstring& url) { createdWith_ = url; }
  int GetBrowserId() const { return browserId_; }
  void SetBrowserId(int id) { browserId_ = id; }
  const std::wstring& GetTitle() const { return title_; }
  int GetDPI() const { return dpi_; }

  // The option and the close button carry the tag; the close button shows only on a tab that is
  // not fixed.
  void ApplyUserData();
  // The option's text and tool tip become the title; the first non-empty title is kept. An empty
  // title is ignored while none is kept.
  void SetTitle(const std::wstring& title);

  kit::Control* TitleItem() const { return titleItem_; }  // "WebBrowerItem"
  kit::Control* ContentItem() const { return contentItem_; }
  kit::Option* PageOption() const;     // "BookmarkPageOption"
  kit::Control* CloseButton() const;   // "singlewebclose_btn"
  kit::Progress* ProgressBar() const;  // "broswer_progress"
  kit::Control* ErrorPanel() const;    // "content_vlayout"
  kit::Control* BrowserArea() const;   // "Browser_HLayout"

  // Progress timer: each tick adds 2, up to 80.
  void ProgressTick();

 private:
  kit::Control* FindIn(kit::Control* root, const wchar_t* name) const;

  int tag_;
  int dpi_;
  std::wstring address_;
  std::wstring title_;
  std::wstring createdWith_;
  bool fixed_ = false;
  int browserId_ = 0;
  kit::Control* titleItem_ = nullptr;
  kit::Control* contentItem_ = nullptr;
};
