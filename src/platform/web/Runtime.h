#pragma once
// The embedded browser runtime over Qt WebEngine: start before the Qt application object, one
// profile, browsers with integer ids as child views of kit windows, shutdown.
//
//   web::RuntimeSettings s;  s.cachePath = ...;  s.switches = {"no-proxy-server", ...};
//   web::Runtime::Start(s, argc, argv);        // main thread, before QApplication
//   ... QApplication exists ...
//   web::Runtime::CreateBrowser({parent, rect, url, &client});   // -> client.OnAfterCreated
//   web::Runtime::Shutdown();                  // after the main loop, QApplication still alive
//
// Qt WebEngine starts its helper processes itself (QtWebEngineProcess), so no process of ours is
// ever a helper and nothing "exits as a sub-process". It reads its Chromium switches from
// QTWEBENGINE_CHROMIUM_FLAGS when it is first used; Start sets that variable to exactly the
// given switches (a value from the environment is dropped) and removes the ways a user could add
// switches of his own (QTWEBENGINE_REMOTE_DEBUGGING, "--webEngineArgs" and what follows it on the
// command line).
//
// Everything runs on the GUI thread; PostTask reaches it from any thread.
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/Message.h"
#include "platform/web/WebRecords.h"

class QWebEngineProfile;

namespace web {

class Browser;
class BrowserHandler;

struct RuntimeSettings {
  // Cache and storage folder of the profile; empty: an in-memory profile (nothing on disk).
  std::string cachePath;
  std::string userAgent;
  std::string locale = "zh-CN";
  std::string acceptLanguage = "zh-CN";
  // Chromium's log level: 0 info, 1 warning, 2 error, 3 fatal.
  int logLevel = 2;
  // Chromium switches without the leading "--", "name" or "name=value".
  std::vector<std::string> switches;
  // Origins (besides each page's own main frame) whose frames may call the page API.
  std::vector<std::string> trustedOrigins;
};

struct CreateParams {
  kit::Handle parent = 0;  // a kit window with a widget: the view becomes its child
  Rect rect;               // in the parent's client coordinates
  std::string url;         // first page
  BrowserHandler* handler = nullptr;
  bool visible = true;
};

class Runtime {
 public:
  // Main thread, before the Qt application object. Registers the page-API scheme and the Qt
  // attributes and sets the switches. False when called twice or after QApplication exists.
  static bool Start(const RuntimeSettings& settings, int& argc, char** argv);
  static bool Started();
  // GUI thread, after the main loop: destroys every remaining browser (without callbacks) and
  // the profile. QApplication must still exist.
  static void Shutdown();

  // The effective QTWEBENGINE_CHROMIUM_FLAGS text for the settings ("--a --b=1 ...").
  static std::string ChromiumFlags(const RuntimeSettings& settings);
  // "scheme://host[:port]" of an address (the port only when it is not the scheme's own); ""
  // when it has no host (an opaque origin).
  static std::string OriginOf(const std::string& url);

  // GUI thread. Asks for a browser; false when refused (runtime not started, no Qt application,
  // parent without widget, no handler). The browser arrives in handler->OnAfterCreated and then
  // starts loading params.url, both before this returns (the handler's later callbacks come
  // from the event loop).
  static bool CreateBrowser(const CreateParams& params);
  // GUI thread. The live browser with that id, or null.
  static Browser* FromId(int id);
  static std::vector<int> BrowserIds();
  // Detaches handler from every browser that still uses it (no further callbacks).
  static void DetachHandler(BrowserHandler* handler);

  static bool OnUiThread();
  // Any thread: runs task on the GUI thread from the event loop.
  static void PostTask(std::function<void()> task);

  // The trusted origins: only frames of these may call the page API (main frames included),
  // and only pages of these may start a download. GUI thread.
  // Replaces the trusted origins (addresses or origins; those without a host are left out).
  static void SetTrustedOrigins(const std::vector<std::string>& origins);
  // Adds the origin of url (the exam window's first page).
  static void AddTrustedOrigin(const std::string& url);
  // False for "" (an opaque origin).
  static bool IsTrustedOrigin(const std::string& origin);
  // Layer-internal: true (and a line in cef_PageApiRefused.txt) when origin is not trusted;
  // function: the operation named in the line; what: the call's name or "download"; detail:
  // further "key:[value]" items.
  static bool RefuseForeignPage(const char* function, const std::string& what, const std::string& origin,
                                const std::string& detail);

  // GUI thread, layer-internal: the profile, created on first use (null before Start or
  // without a Qt application).
  static QWebEngineProfile* Profile();
  // Layer-internal: the close of browser id was decided (OnBeforeClose, then destruction).
  static void DestroyBrowser(int id);
};

}  // namespace web
