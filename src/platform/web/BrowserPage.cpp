/*
 * Maps the engine's window type to the disposition reported later with the pop-up's target.
 */
#include "platform/web/BrowserPage.h"

#include "platform/web/PopupCatcherPage.h"

namespace web {

QWebEnginePage* BrowserPage::createWindow(WebWindowType type) {
  WindowDisposition d = WindowDisposition::NewForegroundTab;
  switch (type) {
    case WebBrowserTab:
      d = WindowDisposition::NewForegroundTab;
      break;
    case WebBrowserBackgroundTab:
      d = WindowDisposition::NewBackgroundTab;
      break;
    case WebDialog:
      d = WindowDisposition::NewPopup;
      break;
    case WebBrowserWindow:
      d = WindowDisposition::NewWindow;
      break;
  }
  // This page is the catcher's parent, so a catcher still waiting for its target is destroyed with
  // the opener.
  return new PopupCatcherPage(browserId_, d, profile(), this);
}

}  // namespace web
