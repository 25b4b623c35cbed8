#pragma once
// One browser: a Qt WebEngine view that is a child widget of a kit window, with its page, its
// page-API channel and its key filter. Created by Runtime::CreateBrowser, destroyed after its
// handler's OnBeforeClose. GUI thread only; hold its id, not the object (Runtime::FromId).
#include <functional>
#include <memory>
#include <string>

#include "platform/web/WebRecords.h"

class QWidget;
class QWebEngineView;

namespace web {

class BrowserHandler;
class BrowserPage;
class BrowserHost;

class Browser {
 public:
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  int GetIdentifier() const { return id_; }
  BrowserHandler* handler() const { return handler_; }

  // --- host operations ---
  void LoadUrl(const std::string& url);
  void Reload();
  void StopLoad();
  bool IsLoading() const;
  bool CanGoBack() const;
  bool CanGoForward() const;
  std::string GetMainFrameUrl() const;
  std::wstring GetTitle() const;
  // Zoom level as the client counts it: 0.0 = 100 %, each 1.0 = 25 % (factor 1 + level / 4),
  // kept within the engine's 25 %..500 %.
  void SetZoomLevel(double level);
  double GetZoomLevel() const;
  // Runs script in the main frame (fire and forget); scriptUrl and startLine are for messages.
  void RunScript(const std::string& code, const std::string& scriptUrl = "", int startLine = 0);
  // Runs script in the main frame and hands its result, as JSON text ("null" when it has none),
  // to done from the event loop.
  void EvaluateScript(const std::string& code, std::function<void(const std::string& json)> done);
  void Show(bool show);
  bool IsVisible() const;
  void SetRect(const Rect& rect);  // parent's client coordinates
  Rect GetRect() const;
  Rect GetScreenRect() const;
  Rect GetParentScreenRect() const;
  void SetFocus(bool focus);
  // Not forced: the page's beforeunload handlers run, then DoClose decides. Forced: closes now.
  void Close(bool force);
  // A top-level "DevTools" window inspecting this browser (shown again if it exists).
  void ShowDevTools();
  bool HasDevTools() const;
  // The context menu's image copy.
  void CopyImageOfContextMenu();

  // The native view (tests send input to it; the window may parent it).
  QWidget* NativeView() const;
  // The widget that receives keys and mouse input.
  QWidget* InputWidget() const;

  // Layer-internal.
  BrowserHost* host() const { return host_.get(); }

 private:
  friend class Runtime;
  friend class BrowserHost;
  Browser(int id, BrowserHandler* handler);

  int id_;
  BrowserHandler* handler_;
  std::unique_ptr<BrowserHost> host_;
};

}  // namespace web
