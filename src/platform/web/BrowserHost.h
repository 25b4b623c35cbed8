#pragma once
// What stands behind one Browser (layer-internal): the view (a child widget of the kit window),
// its page, the page-API channel, the key and mouse filter, the context menu, the developer tools
// and the close protocol. It turns the engine's signals into the handler's callbacks.
#include <QObject>
#include <QPointer>
#include <QWebEngineView>
#include <set>

#include "platform/web/WebRecords.h"

class QWebChannel;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace web {

class Browser;
class BrowserPage;

class BrowserHost : public QObject {
 public:
  BrowserHost(Browser& owner, QWebEngineProfile* profile, QWidget* parent, const Rect& rect, bool visible);
  ~BrowserHost() override;

  QWebEngineView* view() const { return view_; }
  BrowserPage* page() const { return page_; }
  QWidget* InputWidget() const;

  void Close(bool force);
  void ShowDevTools();
  bool HasDevTools() const { return !devTools_.isNull(); }
  void SetZoomLevel(double level);
  double ZoomLevel() const { return zoomLevel_; }
  void CopyImageOfContextMenu();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WatchInput(QObject* object);
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnContextMenu(const QPoint& pos);
  void RunMenuCommand(const ContextMenuParams& params, int commandId);
  void OnCloseRequested();
  void FinishClose();

  Browser& owner_;
  QPointer<QWebEngineView> view_;
  // The view as a plain object, for comparisons: the filter still sees events of it while
  // ~QWidget runs, when it is no longer a QWebEngineView.
  const QObject* viewObject_ = nullptr;
  BrowserPage* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  QPointer<QWebEngineView> devTools_;
  double zoomLevel_ = 0.0;
  bool closing_ = false;
  std::set<int> keysDown_;
  std::set<int> swallowedKeys_;
};

}  // namespace web
