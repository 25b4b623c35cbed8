#include "platform/web/PageApiSchemeHandler.h"

#include <QBuffer>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

#include "platform/web/PageApi.h"
#include "platform/web/Runtime.h"

namespace web {

void PageApiSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  QUrlQuery query(job->requestUrl());
  int browserId = PageApi::BrowserOfToken(query.queryItemValue("b", QUrl::FullyDecoded).toStdString());
  std::string name = query.queryItemValue("n", QUrl::FullyDecoded).toStdString();
  if (browserId == 0 || name.empty()) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  std::vector<ProcessValue> args;
  for (const QString& a : query.allQueryItemValues("a", QUrl::FullyDecoded)) args.push_back({true, a.toStdString()});
  Frame frame;
  frame.isMain = false;
  frame.origin = Runtime::OriginOf(job->initiator().toString().toStdString());
  frame.url = frame.origin;
  auto* body = new QBuffer(job);
  body->setData("ok");
  job->reply("text/plain", body);
  PageApi::Deliver(browserId, frame, name, args);
}

}  // namespace web
