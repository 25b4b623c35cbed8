#pragma once
// The only object of a browser's web channel (layer-internal): the main frame's page-API calls
// arrive here. It has one invokable method; everything a page sends is checked by the dispatch.
#include <QJsonArray>
#include <QObject>
#include <QString>

namespace web {

class PageApiEndpoint : public QObject {
  Q_OBJECT
 public:
  PageApiEndpoint(int browserId, QObject* parent) : QObject(parent), browserId_(browserId) {}

  Q_INVOKABLE void message(const QString& name, const QJsonArray& args);

 private:
  int browserId_;
};

}  // namespace web
