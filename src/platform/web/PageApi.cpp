#include "platform/web/PageApi.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include "common/Log.h"
#include "common/Strings.h"
#include "platform/os/Os.h"
#include "platform/web/Browser.h"
#include "platform/web/BrowserHandler.h"
#include "platform/web/PageApiQuery.h"
#include "platform/web/PageApiSchemeHandler.h"
#include "platform/web/Runtime.h"

namespace web {

namespace {

// Changes every run, so a token of an earlier run (or a guessed one) names no browser.
const std::string& RunNonce() {
  static const std::string nonce = QString::number(QRandomGenerator::system()->generate64(), 36).toStdString();
  return nonce;
}

const char* kScript = R"JS(
(function () {
  'use strict';
  if (window.cef && window.cef.__examClient) return;
  var QWebChannel = (function () {
    var module;
%QWEBCHANNEL%
    return QWebChannel;
  })();
  var TOKEN = '%TOKEN%';
  var queue = [], sink = null;
  function viaScheme(name, args) {
    var q = 'b=' + encodeURIComponent(TOKEN) + '&n=' + encodeURIComponent(name);
    for (var i = 0; i < args.length; ++i) q += '&a=' + encodeURIComponent(args[i]);
    var x = new XMLHttpRequest();
    x.open('GET', '%SCHEME%:api?' + q, true);
    x.send();
  }
  function flush() {
    var q = queue;
    queue = [];
    for (var i = 0; i < q.length; ++i) sink(q[i][0], q[i][1]);
  }
  function send(name, args) {
    try {
      if (sink) sink(name, args); else queue.push([name, args]);
    } catch (e) {}
  }
  if (window === window.top && typeof qt === 'object' && qt && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var api = channel.objects.%OBJECT%;
      sink = function (n, a) { api.message(n, a); };
      flush();
    });
  } else {
    sink = viaScheme;
  }
  var cef = window.cef || {};
  function plain(name) { return function () { send(name, []); }; }
  function withText(name) {
    return function (val) {
      if (arguments.length === 1 && typeof val === 'string') send(name, val === '' ? [] : [val]);
    };
  }
  cef.LoginOutFromWeb = plain('LoginOutFromWeb');
  cef.OpenFaceCheck = plain('OpenFaceCheck');
  cef.OpenFaceMonitor = withText('OpenFaceMonitor');
  cef.notificationClient = plain('notificationClient');
  cef.OpenScreenCutting = withText('OpenScreenCutting');
  cef.ScreenAndCapture = withText('ScreenAndCapture');
  cef.ShowClientTitle = withText('ShowClientTitle');
  cef.ExamEnd = plain('ExamEnd');
  Object.defineProperty(cef, '__examClient', { value: true });
  window.cef = cef;
})();
)JS";

}  // namespace

void PageApi::RegisterScheme() {
  static bool done = false;
  if (done) return;
  done = true;
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  // CORS-enabled so that cross-origin frames may send; secure so that https pages may; beyond
  // the pages' content security policy so that the exam site's own rules cannot cut the API.
  scheme.setFlags(QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::SecureScheme |
                  QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void PageApi::InstallSchemeHandler(QWebEngineProfile* profile) {
  profile->installUrlSchemeHandler(kScheme, new PageApiSchemeHandler(profile));
}

QString PageApi::ScriptSource(int browserId) {
  static const QString channelJs = [] {
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }();
  QString s = QString::fromUtf8(kScript);
  s.replace("%QWEBCHANNEL%", channelJs);
  s.replace("%TOKEN%", QString::fromStdString(std::to_string(browserId) + "-" + RunNonce()));
  s.replace("%SCHEME%", kScheme);
  s.replace("%OBJECT%", kChannelObject);
  return s;
}

int PageApi::BrowserOfToken(const std::string& token) {
  const int id = BrowserIdOfToken(token, RunNonce());
  return id != 0 && Runtime::FromId(id) ? id : 0;
}

void PageApi::Deliver(int browserId, const Frame& frame, const std::string& name,
                      const std::vector<ProcessValue>& args) {
  Browser* b = Runtime::FromId(browserId);
  if (!b || !b->handler()) return;
  // The calling frame's own origin decides, the main frame's as much as a sub-frame's: a page
  // of another site (reached by a redirect, a link, a frame) must not be able to open the face
  // check or log the candidate out.
  const std::string mainOrigin = Runtime::OriginOf(b->GetMainFrameUrl());
  if (Runtime::RefuseForeignPage(
          "PageApi::Deliver", name, frame.origin,
          common::FormatNarrow("frame:[%s],main:[%s]", frame.isMain ? "main" : "sub", mainOrigin.c_str())))
    return;
  b->handler()->OnProcessMessageReceived(*b, frame, name, args);
}

}  // namespace web
