#include "platform/kit/List.h"

#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace kit {

List::List() : VerticalLayout(L"ListUI") {}

void List::SetAttribute(const std::wstring& n, const std::wstring& v) { VerticalLayout::SetAttribute(n, v); }

void List::SetHeader(Container* header) {
  header_.reset(header);
  if (header && GetWindow()) header->AttachTo(GetWindow(), this, widget());
}

void List::AttachTo(SkinWindow* window, Container* parent, QWidget* parentWidget) {
  Control::AttachTo(window, parent, parentWidget);
  if (!area_) {
    area_ = new QWidget(widget());
    bar_ = new QScrollBar(Qt::Vertical, widget());
    bar_->hide();
    QObject::connect(bar_, &QScrollBar::valueChanged, bar_, [this](int v) {
      if (v != scroll_) SetScrollPos(v);
    });
  }
  if (header_) header_->AttachTo(window, this, widget());
  for (auto& c : children_) c->AttachTo(window, this, area_);
}

void List::SetScrollPos(int y) {
  int maxScroll = std::max(0, contentHeight_ - areaRect_.height());
  scroll_ = std::clamp(y, 0, maxScroll);
  SetPos(GetPos());
}

void List::OnWheel(int delta) { SetScrollPos(scroll_ - delta / 120 * Scale(30)); }

void List::SetPos(const QRect& rc) {
  Control::SetPos(rc);
  QRect in = rc.adjusted(Scale(inset_.left), Scale(inset_.top), -Scale(inset_.right), -Scale(inset_.bottom));
  if (header_ && header_->IsVisible()) {
    int h = header_->GetFixedHeight() > 0 ? Scale(header_->GetFixedHeight()) : Scale(30);
    header_->SetPos(QRect(in.left(), in.top(), in.width(), h));
    in.setTop(in.top() + h);
  }
  contentHeight_ = 0;
  for (auto& c : children_)
    if (c->IsVisible() && !c->IsFloat())
      contentHeight_ += (c->GetFixedHeight() > 0 ? Scale(c->GetFixedHeight()) : Scale(30)) + Scale(childPadding_);
  bool needBar = contentHeight_ > in.height();
  int barW = needBar ? Scale(8) : 0;
  areaRect_ = QRect(in.left(), in.top(), std::max(0, in.width() - barW), std::max(0, in.height()));
  if (area_) area_->setGeometry(areaRect_.translated(-rc.topLeft()));
  if (bar_) {
    bar_->setVisible(needBar);
    if (needBar) {
      bar_->setGeometry(QRect(in.right() - barW + 1, in.top(), barW, in.height()).translated(-rc.topLeft()));
      bar_->setRange(0, contentHeight_ - in.height());
      bar_->setPageStep(in.height());
      bar_->setValue(scroll_);
    }
  }
  if (!needBar) scroll_ = 0;
  int y = areaRect_.top() - scroll_;
  for (auto& c : children_) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    int h = c->GetFixedHeight() > 0 ? Scale(c->GetFixedHeight()) : Scale(30);
    c->SetPos(QRect(areaRect_.left(), y, areaRect_.width(), h));
    y += h + Scale(childPadding_);
  }
}

}  // namespace kit
