#include "update/CUpdateVersionUI.h"

#include "platform/kit/Controls.h"
#include "ui/WindowIds.h"

namespace update {

using namespace kit;

namespace {

// The layout text with its "%s" replaced by value (the text is a format with one "%s").
void FillFormat(SkinWindow& window, const wchar_t* name, const std::wstring& value) {
  Control* label = window.FindControl(name);
  if (!label) return;
  std::wstring text = label->GetText();
  size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, value);
  label->SetText(text);
}

}  // namespace

CUpdateVersionUI::CUpdateVersionUI(CUpdateVersionUIDelegate* delegate, std::wstring newVersion,
                                   std::wstring releaseNotes, std::wstring installedVersion)
    : delegate_(delegate),
      newVersion_(std::move(newVersion)),
      releaseNotes_(std::move(releaseNotes)),
      installedVersion_(std::move(installedVersion)) {}

Handle CUpdateVersionUI::Create(Handle coordinator) {
  return CreateCentered(ui::IDW_UPDATE, L"UpdateVersionUI", L"VersionUpdate.xml", coordinator, L"");
}

void CUpdateVersionUI::InitWindow() {
  ApplyDPI();
  CenterWindow();
  FillFormat(*this, L"hint_label", installedVersion_);
  FillFormat(*this, L"title_label", newVersion_);
  if (Control* notes = FindControl(L"content_redit")) {
    notes->SetText(releaseNotes_);
    if (auto* box = dynamic_cast<Edit*>(notes)) box->SetTakesPresses(false);
  }
}

void CUpdateVersionUI::OnClick(NotifyMsg& msg) {
  if (msg.sender && delegate_) {
    const std::wstring& name = msg.sender->GetName();
    if (name == L"cancale_btn" || name == L"update_btn") {
      delegate_->OnUpdateChoice(name == L"update_btn");
      Close(1);
    }
  }
  CTavroExamSystemBaseUI::OnClick(msg);
}

}  // namespace update
