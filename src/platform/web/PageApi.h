#pragma once
// The page API's transport (layer-internal). A user script, injected at document creation into
// every frame of a browser, defines the page's `cef` object. Its calls travel as a name and
// string arguments:
//  - from the main frame through the page's QWebChannel, whose only object is the endpoint
//    "pageApi" (PageApiEndpoint);
//  - from sub-frames, where the channel's transport does not exist, as a request to the
//    CORS-enabled scheme "examclient:" (PageApiSchemeHandler), whose initiator names the frame's
//    origin; a per-browser token in the request says which browser it belongs to.
// A call is accepted only when the calling frame's own origin (the main frame's too) is a trusted
// one (Runtime::SetTrustedOrigins / AddTrustedOrigin: the exam site and the exam window's first
// page); the rest is logged to cef_PageApiRefused.txt and dropped.
#include <string>
#include <vector>

#include "platform/web/WebRecords.h"

class QString;
class QWebEngineProfile;

namespace web {

class PageApi {
 public:
  static constexpr const char* kScheme = "examclient";
  static constexpr const char* kChannelObject = "pageApi";

  // Before the Qt application object.
  static void RegisterScheme();
  static void InstallSchemeHandler(QWebEngineProfile* profile);
  // The user script of browser id.
  static QString ScriptSource(int browserId);
  // The browser id of a token from a request, 0 when it is not one of this run's.
  static int BrowserOfToken(const std::string& token);
  // Origin check, then the browser's handler.
  static void Deliver(int browserId, const Frame& frame, const std::string& name,
                      const std::vector<ProcessValue>& args);
};

}  // namespace web
