/*
 * Packs a web-channel call as values and a main-frame record for PageApi::Deliver, which checks
 * the origin.
 */
#include "platform/web/PageApiEndpoint.h"

#include <QJsonValue>

#include "platform/web/Browser.h"
#include "platform/web/PageApi.h"
#include "platform/web/Runtime.h"

namespace web {

void PageApiEndpoint::message(const QString& name, const QJsonArray& args) {
  Browser* b = Runtime::FromId(browserId_);
  if (!b) return;
  std::vector<ProcessValue> values;
  // An argument that is not a string keeps its place as an empty, flagged value, so later ones do
  // not shift.
  for (const QJsonValue& v : args) values.push_back({v.isString(), v.isString() ? v.toString().toStdString() : ""});
  Frame frame;
  frame.isMain = true;
  frame.url = b->GetMainFrameUrl();
  frame.origin = Runtime::OriginOf(frame.url);
  PageApi::Deliver(browserId_, frame, name.toStdString(), values);
}

}  // namespace web
