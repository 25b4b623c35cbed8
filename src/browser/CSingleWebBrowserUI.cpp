#include "browser/CSingleWebBrowserUI.h"

#include "platform/kit/SkinWindow.h"

using namespace kit;

CSingleWebBrowserUI::CSingleWebBrowserUI(int tag, int dpi) : tag_(tag), dpi_(dpi) {}

bool CSingleWebBrowserUI::Attach(SkinWindow& window, Container* strip, TabLayout* content, std::wstring* error) {
  if (!strip || !content) {
    if (error) *error = L"no tab strip or tab layout";
    return false;
  }
  Control* title = window.BuildLayout(L"WebBrowerTitleItem.xml", error);
  if (!title) return false;
  Control* body = window.BuildLayout(L"WebBrowerContentItem.xml", error);
  if (!body) {
    delete title;
    return false;
  }
  strip->Add(title);
  content->Add(body);
  titleItem_ = title;
  contentItem_ = body;
  ApplyUserData();
  return true;
}

void CSingleWebBrowserUI::Detach(Container* strip, TabLayout* content) {
  if (strip && titleItem_) strip->Remove(titleItem_);
  if (content && contentItem_) content->Remove(contentItem_);
  titleItem_ = nullptr;
  contentItem_ = nullptr;
}

void CSingleWebBrowserUI::ApplyUserData() {
  std::wstring data = std::to_wstring(tag_);
  if (Option* o = PageOption()) o->SetUserData(data);
  if (Control* c = CloseButton()) {
    c->SetUserData(data);
    c->SetVisible(!fixed_);
  }
}

void CSingleWebBrowserUI::SetTitle(const std::wstring& title) {
  if (title.empty() && title_.empty()) return;
  if (title_.empty()) title_ = title;
  if (Option* o = PageOption()) {
    o->SetText(title);
    o->SetToolTip(title);
  }
}

void CSingleWebBrowserUI::ProgressTick() {
  if (Progress* p = ProgressBar()) {
    int v = p->GetValue();
    if (v < 80) p->SetValue(std::min(80, v + 2));
  }
}

Control* CSingleWebBrowserUI::FindIn(Control* root, const wchar_t* name) const {
  return root ? root->FindControl(name) : nullptr;
}
Option* CSingleWebBrowserUI::PageOption() const {
  return dynamic_cast<Option*>(FindIn(titleItem_, L"BookmarkPageOption"));
}
Control* CSingleWebBrowserUI::CloseButton() const { return FindIn(titleItem_, L"singlewebclose_btn"); }
Progress* CSingleWebBrowserUI::ProgressBar() const {
  return dynamic_cast<Progress*>(FindIn(contentItem_, L"broswer_progress"));
}
Control* CSingleWebBrowserUI::ErrorPanel() const { return FindIn(contentItem_, L"content_vlayout"); }
Control* CSingleWebBrowserUI::BrowserArea() const { return FindIn(contentItem_, L"Browser_HLayout"); }
