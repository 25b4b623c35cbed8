/*
 * Passes a client's calls on to the view, page and history reached through host_, which does the
 * real work. Each operation checks host_ first, and where it needs them the view or page too. Once
 * these are gone, commands do nothing and queries return false, zero, null or an empty value.
 */
#include "platform/web/Browser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "platform/web/BrowserHost.h"
#include "platform/web/BrowserPage.h"

namespace web {

namespace {
// Right and bottom are exclusive, unlike QRect::right(): a QRect at (10, 20) sized 100 x 50 gives
// {10, 20, 110, 70}, where right() would say 109.
Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
}  // namespace

// host_ is still null here, so operations have no effect until a host is attached.
Browser::Browser(int id, BrowserHandler* handler) : id_(id), handler_(handler) {}
// Defined here because unique_ptr needs the complete BrowserHost type to delete it; the header
// only declares that class.
Browser::~Browser() = default;

void Browser::LoadUrl(const std::string& url) {
  if (host_ && host_->page()) host_->page()->load(QUrl(QString::fromStdString(url)));
}

void Browser::Reload() {
  if (host_ && host_->page()) host_->page()->triggerAction(QWebEnginePage::Reload);
}

void Browser::StopLoad() {
  if (host_ && host_->page()) host_->page()->triggerAction(QWebEnginePage::Stop);
}

bool Browser::IsLoading() const { return host_ && host_->view() && host_->page()->isLoading(); }
bool Browser::CanGoBack() const { return host_ && host_->page() && host_->page()->history()->canGoBack(); }
bool Browser::CanGoForward() const { return host_ && host_->page() && host_->page()->history()->canGoForward(); }

std::string Browser::GetMainFrameUrl() const {
  return host_ && host_->page() ? host_->page()->url().toString().toStdString() : std::string();
}

std::wstring Browser::GetTitle() const {
  return host_ && host_->page() ? host_->page()->title().toStdWString() : std::wstring();
}

void Browser::SetZoomLevel(double level) {
  if (host_) host_->SetZoomLevel(level);
}
double Browser::GetZoomLevel() const { return host_ ? host_->ZoomLevel() : 0.0; }

void Browser::RunScript(const std::string& code, const std::string&, int) {
  if (host_ && host_->page()) host_->page()->runJavaScript(QString::fromStdString(code));
}

void Browser::EvaluateScript(const std::string& code, std::function<void(const std::string& json)> done) {
  // Without a page, done is never called, so a caller must not wait for it.
  if (!host_ || !host_->page()) return;
  host_->page()->runJavaScript(QString::fromStdString(code), [done](const QVariant& v) {
    // QJsonDocument holds only an array or an object, so the result travels in a one-element array
    // whose brackets are then cut off: 42 becomes [42], then 42. An invalid QVariant becomes
    // [null], then null.
    QJsonArray wrapped{QJsonValue::fromVariant(v)};
    QByteArray text = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    if (done) done(text.mid(1, text.size() - 2).toStdString());
  });
}

void Browser::Show(bool show) {
  if (host_ && host_->view()) host_->view()->setVisible(show);
}
bool Browser::IsVisible() const { return host_ && host_->view() && host_->view()->isVisible(); }

void Browser::SetRect(const Rect& rect) {
  if (host_ && host_->view()) host_->view()->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

Rect Browser::GetRect() const { return host_ && host_->view() ? ToRect(host_->view()->geometry()) : Rect(); }

Rect Browser::GetScreenRect() const {
  if (!host_ || !host_->view()) return Rect();
  QWidget* v = host_->view();
  // geometry() is relative to the parent widget, so the origin is mapped to the screen instead.
  return ToRect(QRect(v->mapToGlobal(QPoint(0, 0)), v->size()));
}

Rect Browser::GetParentScreenRect() const {
  if (!host_ || !host_->view() || !host_->view()->window()) return Rect();
  QWidget* w = host_->view()->window();
  // Both the mapped origin and size() leave out the window frame, so this is the top-level
  // window's client area.
  return ToRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

void Browser::SetFocus(bool focus) {
  // Focus goes to the widget that takes the keys, which can be the view's focus proxy rather than
  // the view.
  QWidget* input = InputWidget();
  if (!input) return;
  if (focus) input->setFocus(Qt::OtherFocusReason);
  else input->clearFocus();
}

void Browser::Close(bool force) {
  if (host_) host_->Close(force);
}

void Browser::ShowDevTools() {
  if (host_) host_->ShowDevTools();
}
bool Browser::HasDevTools() const { return host_ && host_->HasDevTools(); }

void Browser::CopyImageOfContextMenu() {
  if (host_) host_->CopyImageOfContextMenu();
}

QWidget* Browser::NativeView() const { return host_ ? host_->view() : nullptr; }
QWidget* Browser::InputWidget() const { return host_ ? host_->InputWidget() : nullptr; }

}  // namespace web
