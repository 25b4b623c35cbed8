/*
 * Turns a sub-frame's request into a page-API call: the token picks the browser, and
 * PageApi::Deliver checks the origin.
 */
#include "platform/web/PageApiSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "platform/web/PageApi.h"
#include "platform/web/PageApiQuery.h"
#include "platform/web/Runtime.h"

namespace web {

void PageApiSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  PageApiQuery query;
  const int browserId = ReadPageApiQuery(job->requestUrl(), query) ? PageApi::BrowserOfToken(query.token) : 0;
  if (browserId == 0) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  std::vector<ProcessValue> args;
  for (std::string& a : query.args) args.push_back({true, std::move(a)});
  Frame frame;
  frame.isMain = false;
  // Taken from the engine's initiator, since the query is the page's own text.
  frame.origin = Runtime::OriginOf(job->initiator().toString().toStdString());
  frame.url = frame.origin;
  auto* body = new QBuffer(job);
  body->setData("ok");
  // Sent before the origin check, so "ok" does not mean that the call was accepted.
  job->reply("text/plain", body);
  PageApi::Deliver(browserId, frame, query.name, args);
}

}  // namespace web
