#pragma once
// The callbacks of one browser, implemented by its client. All of them run on the GUI thread
// (Qt WebEngine's UI thread is the GUI thread). Every operation has a default that keeps the
// engine's own behaviour, so a client overrides only what its rules change. The handler must
// outlive its browsers, or call Runtime::DetachHandler before it goes.
#include <string>
#include <vector>

#include "platform/web/WebRecords.h"

namespace web {

class Browser;

class BrowserHandler {
 public:
  // --- life span ---
  // A page asked for a new window (window.open, a link with a target, a modified click). The
  // layer has no windows of its own: the pop-up is never shown whatever the answer; true says
  // the handler took care of the target.
  virtual bool OnBeforePopup(Browser& /*browser*/, const std::string& /*targetUrl*/,
                             WindowDisposition /*disposition*/) {
    return true;
  }
  // The browser exists (before its first page is requested).
  virtual void OnAfterCreated(Browser& /*browser*/) {}
  // Closing was asked for (by Browser::Close or by the page's window.close()). true cancels the
  // close for now; false lets it proceed (then OnBeforeClose follows). A forced close proceeds
  // whatever the answer.
  virtual bool DoClose(Browser& /*browser*/) { return false; }
  // Last call for this browser; it is destroyed afterwards.
  virtual void OnBeforeClose(Browser& /*browser*/) {}

  // --- load ---
  virtual void OnLoadingStateChange(Browser& /*browser*/, bool /*isLoading*/, bool /*canGoBack*/,
                                    bool /*canGoForward*/) {}
  virtual void OnLoadStart(Browser& /*browser*/) {}
  // The main frame finished (httpStatusCode 200 unless the server said otherwise).
  virtual void OnLoadEnd(Browser& /*browser*/, int /*httpStatusCode*/) {}
  // errorCode: the engine's net error code (-102 refused, -105 name not resolved, -3 aborted, ...).
  virtual void OnLoadError(Browser& /*browser*/, const std::string& /*frameUrl*/, int /*errorCode*/,
                           const std::string& /*errorText*/, const std::string& /*failedUrl*/) {}

  // --- display ---
  virtual void OnAddressChange(Browser& /*browser*/, const std::string& /*url*/) {}
  virtual void OnTitleChange(Browser& /*browser*/, const std::wstring& /*title*/) {}
  virtual void OnFullscreenModeChange(Browser& /*browser*/, bool /*fullscreen*/) {}

  // --- keyboard: true swallows the event (the page never sees it) ---
  virtual bool OnPreKeyEvent(Browser& /*browser*/, const KeyEvent& /*event*/) { return false; }

  // --- context menu ---
  // model holds the engine's items for the click; an empty model shows no menu.
  virtual void OnBeforeContextMenu(Browser& /*browser*/, const ContextMenuParams& /*params*/,
                                   ContextMenuModel& /*model*/) {}
  // true: handled; false: the layer's default action for the command id (if it has one).
  virtual bool OnContextMenuCommand(Browser& /*browser*/, const ContextMenuParams& /*params*/, int /*commandId*/) {
    return false;
  }

  // --- downloads ---
  // A download starts. Answer true with *savePath (full path of the file to write) to continue it,
  // false to drop it. May run a modal dialog.
  virtual bool OnBeforeDownload(Browser& /*browser*/, const DownloadRecord& /*item*/,
                                const std::string& /*suggestedName*/, std::string* /*savePath*/) {
    return false;
  }
  virtual void OnDownloadUpdated(Browser& /*browser*/, const DownloadRecord& /*item*/) {}

  // --- permissions: true grants (camera, microphone, screen capture, ...). Default: refused ---
  virtual bool OnPermissionRequest(Browser& /*browser*/, const std::string& /*origin*/, PermissionKind /*kind*/) {
    return false;
  }

  // --- page API: a call of the page's cef object, after the layer's origin check ---
  virtual bool OnProcessMessageReceived(Browser& /*browser*/, const Frame& /*frame*/, const std::string& /*name*/,
                                        const std::vector<ProcessValue>& /*args*/) {
    return false;
  }

 protected:
  virtual ~BrowserHandler() = default;
};

}  // namespace web
