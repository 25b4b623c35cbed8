/*
 * Shows the progress of the check run, one list row per item, and passes the candidate's choices
 * to the delegate. The run starts when the window reports that it is initialised, and its outcomes
 * come back as posted messages, which move the bars and fill in the hints. Rows are found through
 * a map from item index to control, so an item whose row could not be built is skipped by the
 * handlers. One counter serves the bar animation of all rows, because the items run one at a time.
 */
#include "checks/CExamCheckUI.h"

#include <algorithm>

#include "checks/CheckItems.h"
#include "ui/WindowIds.h"

namespace checks {

using namespace kit;

namespace {

constexpr unsigned kAnimationPeriodMs = 100;
constexpr int kAnimationSteps = 8;  // 10 .. 80, then the bar waits for the outcome

}  // namespace

Handle CExamCheckUI::Create(Handle coordinator) {
  return CreateCentered(ui::IDW_EXAM_CHECK, L"ExamCheckUI", L"checkImage/ExamCheckUI.xml", coordinator, L"");
}

void CExamCheckUI::InitWindow() {
  ApplyDPI();
  BuildList();
}

void CExamCheckUI::BuildList() {
  // Timers and row pointers go before the rows do, so that no late tick reaches a control that has
  // left the list.
  for (int i = 0; i < kCheckItemCount; ++i) KillTimer(handle(), kCheckTimerBase + static_cast<unsigned>(i));
  items_.clear();
  auto* list = Find<List>(L"check_list");
  if (!list) return;
  list->RemoveAll();
  const auto& items = CheckItems();
  for (int i = 0; i < kCheckItemCount; ++i) {
    std::wstring error;
    Control* row = BuildLayout(L"checkImage/ExamCheckUIListItemUI.xml", &error);
    if (!row) continue;
    list->Add(row);
    row->SetTag(i);
    if (Control* icon = row->FindControl(L"icon_label")) icon->SetBkImage(items[i].icon);
    if (Control* name = row->FindControl(L"check_name_label")) name->SetText(items[i].name);
    items_[i] = row;
  }
}

void CExamCheckUI::Notify(NotifyMsg& msg) {
  if (msg.type == "windowinit" && delegate_) delegate_->StartExamCheck(true);
  CTavroExamSystemBaseUI::Notify(msg);
}

void CExamCheckUI::OnClick(NotifyMsg& msg) {
  if (!msg.sender) return;
  const std::wstring& name = msg.sender->GetName();
  if (name == L"againCheckBtn") {
    // The rows are rebuilt before the new run starts, so its first notice finds fresh bars.
    BuildList();
    if (delegate_) delegate_->StartExamCheck(true);
  } else if (name == L"checkCloseBtn") {
    if (delegate_) {
      // The run is abandoned first, and only then is the coordinator told that the window is done.
      delegate_->StartExamCheck(false);
      delegate_->OnExamCheckClosed(false);
    }
  }
}

void CExamCheckUI::RaiseBar(int index, int value) {
  auto it = items_.find(index);
  if (it == items_.end()) return;
  auto* bar = dynamic_cast<Progress*>(it->second->FindControl(L"check_progress"));
  // Values only climb: a tick worth 30 that comes after the bar has reached 100 changes nothing.
  if (bar && value > bar->GetValue()) bar->SetValue(value);
}

void CExamCheckUI::StartAnimation(int index) {
  if (!items_.count(index)) return;
  // Starts at 1 so that the first tick shows 10 and not 0.
  counter_.store(1);
  SetTimer(handle(), kCheckTimerBase + static_cast<unsigned>(index), kAnimationPeriodMs);
}

void CExamCheckUI::OnAnimationTimer(int index) {
  const int v = counter_.load();
  RaiseBar(index, v * 10);
  // The tick that reads 8 sets the bar to 80 and makes the counter 9, which is above the limit, so
  // the timer ends there. The bar then rests until the outcome arrives.
  if (counter_.fetch_add(1) + 1 > kAnimationSteps) KillTimer(handle(), kCheckTimerBase + static_cast<unsigned>(index));
}

void CExamCheckUI::OnProgress(const CheckProgressNotice& notice) {
  // The first notice of a run carries no outcome; it only sets the bar of its item moving.
  if (notice.status == 0) {
    StartAnimation(notice.finishedIndex);
    return;
  }
  KillTimer(handle(), kCheckTimerBase + static_cast<unsigned>(notice.finishedIndex));
  auto it = items_.find(notice.finishedIndex);
  if (it != items_.end()) {
    Control* row = it->second;
    RaiseBar(notice.finishedIndex, 100);
    if (Control* name = row->FindControl(L"check_name_label")) {
      // As wide as its text, so the hint follows right after it: each (CJK) character about half
      // the label's height, at 96 DPI (the layout scales it).
      const int height96 = name->GetHeight() * 96 / std::max(GetDPI(), 1);
      // For example, a label 40 pixels high at 192 DPI is 20 high at 96 DPI, so a character counts
      // as 10 wide and a name of five characters gets 5 * 10 + 5 = 55.
      const int charWidth = std::max(height96 / 2, 1);
      name->SetFixedWidth(static_cast<int>(name->GetText().size()) * charWidth + charWidth / 2);
    }
    if (Control* hint = row->FindControl(L"hint_label")) {
      hint->SetText(notice.hint);
      hint->SetToolTip(notice.hint);
    }
    if (Control* result = row->FindControl(L"result_label"))
      result->SetBkImage(notice.status == 1 ? L"checkImage/success.png" : L"checkImage/failure.png");
  }
  // The last item gives -1 here, and no further bar starts.
  if (notice.nextIndex >= 0) StartAnimation(notice.nextIndex);
}

std::intptr_t CExamCheckUI::HandleMessage(Message& msg) {
  if (msg.id == WM_EXAM_CHECK_PROGRESS) {
    if (auto* notice = msg.Get<CheckProgressNotice>()) OnProgress(*notice);
    return 0;
  }
  if (msg.id == WM_EXAM_CHECK_FINISHED) {
    if (msg.wParam != 0) {
      if (delegate_) delegate_->OnExamCheckClosed(true);
    } else if (Control* again = FindControl(L"againCheckBtn")) {
      again->SetVisible(true);
    }
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleMessage(msg);
}

std::intptr_t CExamCheckUI::HandleCustomMessage(Message& msg, bool& handled) {
  // Only ids 2025 to 2034 belong to the items; other timers go on to the base class.
  if (msg.id == WM_TIMER && msg.wParam >= kCheckTimerBase && msg.wParam < kCheckTimerBase + kCheckItemCount) {
    OnAnimationTimer(static_cast<int>(msg.wParam - kCheckTimerBase));
    handled = true;
    return 0;
  }
  return CTavroExamSystemBaseUI::HandleCustomMessage(msg, handled);
}

}  // namespace checks
