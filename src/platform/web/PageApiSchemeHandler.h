#pragma once
// Handler of the page-API scheme (layer-internal): sub-frames send their calls as requests
// "examclient:api?b=TOKEN&n=NAME[&a=ARG]".
#include <QWebEngineUrlSchemeHandler>

namespace web {

class PageApiSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace web
