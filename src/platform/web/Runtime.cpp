#include "platform/web/Runtime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/StartTrace.h"
#include "common/Strings.h"
#include "platform/kit/Window.h"
#include "platform/os/Os.h"
#include "platform/web/Browser.h"
#include "platform/web/BrowserHandler.h"
#include "platform/web/BrowserHost.h"
#include "platform/web/BrowserPage.h"
#include "platform/web/CookieManager.h"
#include "platform/web/PageApi.h"

namespace web {

namespace {

struct State {
  bool started = false;
  // Downloads that run, by the browser they came from.
  std::multimap<int, QPointer<QWebEngineDownloadRequest>> downloads;
  RuntimeSettings settings;
  QWebEngineProfile* profile = nullptr;
  std::map<int, std::unique_ptr<Browser>> browsers;
  int nextId = 1;
  std::vector<std::string> trustedOrigins;
};

State& S() {
  static State state;
  return state;
}

DownloadRecord RecordOf(const QWebEngineDownloadRequest* d) {
  DownloadRecord r;
  r.id = d->id();
  r.url = d->url().toString().toStdString();
  QString dir = d->downloadDirectory();
  r.fullPath = QDir(dir).filePath(d->downloadFileName()).toStdString();
  r.mimeType = d->mimeType().toStdString();
  r.receivedBytes = d->receivedBytes();
  r.totalBytes = d->totalBytes();
  auto st = d->state();
  r.isInProgress = st == QWebEngineDownloadRequest::DownloadInProgress;
  r.isComplete = st == QWebEngineDownloadRequest::DownloadCompleted;
  r.isCanceled = st == QWebEngineDownloadRequest::DownloadCancelled;
  // The engine keeps a broken download "in progress" with an interrupt reason, waiting for a
  // resume that nobody asks for: that counts as interrupted (and the layer gives it up).
  r.isInterrupted = st == QWebEngineDownloadRequest::DownloadInterrupted ||
                    (r.isInProgress && d->interruptReason() != QWebEngineDownloadRequest::NoReason);
  if (r.isInterrupted) r.isInProgress = false;
  return r;
}

Browser* BrowserOfPage(const QWebEnginePage* page) {
  for (auto& [id, b] : S().browsers)
    if (b->host() && b->host()->page() == page) return b.get();
  return nullptr;
}

// Every download asks the handler of the browser it came from; without one it is dropped.
void RouteDownload(QWebEngineDownloadRequest* request) {
  // The engine resumes an interrupted download by asking for it again: it continues where it
  // was without a second question.
  static std::map<quint32, QString> accepted;
  auto known = accepted.find(request->id());
  if (known != accepted.end()) {
    QFileInfo target(known->second);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    request->accept();
    return;
  }
  Browser* browser = BrowserOfPage(request->page());
  if (!browser || !browser->handler() || request->isSavePageDownload()) {
    request->cancel();
    return;
  }
  // Only the exam's own pages may start a download: a page of another site must not put a save
  // dialog over the exam.
  if (Runtime::RefuseForeignPage("Runtime::RouteDownload", "download", Runtime::OriginOf(browser->GetMainFrameUrl()),
                                 "url:[" + common::RemovePasswords(request->url().toString().toStdString()) + "]")) {
    request->cancel();
    return;
  }
  int id = browser->GetIdentifier();
  std::string path;
  bool go = browser->handler()->OnBeforeDownload(*browser, RecordOf(request),
                                                 request->suggestedFileName().toStdString(), &path);
  // The handler may have run a modal dialog: the browser may be gone by now.
  browser = Runtime::FromId(id);
  if (!go || path.empty() || !browser) {
    request->cancel();
    return;
  }
  QFileInfo target(QString::fromStdString(path));
  accepted[request->id()] = target.absoluteFilePath();
  request->setDownloadDirectory(target.absolutePath());
  request->setDownloadFileName(target.fileName());
  auto report = [request, id] {
    if (request->property("givenUp").toBool()) return;
    DownloadRecord r = RecordOf(request);
    Browser* b = Runtime::FromId(id);
    if (b && b->handler()) b->handler()->OnDownloadUpdated(*b, r);
    if (r.isInterrupted && request->state() == QWebEngineDownloadRequest::DownloadInProgress) {
      request->setProperty("givenUp", true);
      request->cancel();  // no later resume writes a file nobody waits for
    }
  };
  QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, request, report);
  QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, request, report);
  QObject::connect(request, &QWebEngineDownloadRequest::interruptReasonChanged, request, report);
  S().downloads.emplace(id, QPointer<QWebEngineDownloadRequest>(request));
  request->accept();
}

QString Flag(const std::string& s) { return QString::fromStdString("--" + s); }

}  // namespace

std::string Runtime::ChromiumFlags(const RuntimeSettings& settings) {
  QStringList flags;
  for (const std::string& s : settings.switches) flags << Flag(s);
  flags << Flag("log-level=" + std::to_string(settings.logLevel));
  if (!settings.locale.empty()) flags << Flag("lang=" + settings.locale);
  return flags.join(' ').toStdString();
}

std::string Runtime::OriginOf(const std::string& url) {
  QUrl u(QString::fromStdString(url));
  if (!u.isValid() || u.host().isEmpty()) return std::string();
  const std::string scheme = u.scheme().toLower().toStdString();
  std::string origin = scheme + "://" + u.host().toLower().toStdString();
  // The scheme's own port is left out, as the engine writes an origin.
  const int port = u.port();
  if (port != -1 && !(scheme == "http" && port == 80) && !(scheme == "https" && port == 443))
    origin += ":" + std::to_string(port);
  return origin;
}

bool Runtime::Start(const RuntimeSettings& settings, int& argc, char** argv) {
  State& s = S();
  if (s.started || QCoreApplication::instance()) return false;
  // Nothing from the user's command line or environment reaches the engine: "--webEngineArgs"
  // and everything after it are removed, remote debugging cannot be switched on.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--webEngineArgs") == 0) {
      argv[i] = nullptr;
      argc = i;
      break;
    }
  }
  ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", ChromiumFlags(settings).c_str(), 1);
  PageApi::RegisterScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  s.settings = settings;
  s.trustedOrigins.clear();
  for (const std::string& o : settings.trustedOrigins) {
    std::string origin = OriginOf(o);
    if (!origin.empty()) s.trustedOrigins.push_back(origin);
  }
  s.started = true;
  return true;
}

bool Runtime::Started() { return S().started; }

QWebEngineProfile* Runtime::Profile() {
  State& s = S();
  if (!s.started || !QCoreApplication::instance() || !OnUiThread()) return nullptr;
  if (s.profile) return s.profile;
  const RuntimeSettings& cfg = s.settings;
  QWebEngineProfile* p;
  if (cfg.cachePath.empty()) {
    p = new QWebEngineProfile(qApp);  // off the record: nothing on disk
  } else {
    p = new QWebEngineProfile(QStringLiteral("TavroWebExamSystem"), qApp);
    QString dir = QString::fromStdString(cfg.cachePath);
    // The exam site's cached pages and storage are the candidate's: this account's alone.
    common::MakePrivateDirs(common::Utf8ToWide(cfg.cachePath + "/"));
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    p->setCachePath(dir);
    p->setPersistentStoragePath(dir);
  }
  // Cookies live in memory only: the engine's cookie file would keep a candidate's session in
  // plain text, and cookies loaded from it arrive without any signal, so the mirror would miss
  // them. The mirror watches the store from the first moment.
  p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  CookieManager::Attach(p->cookieStore());
  if (!cfg.userAgent.empty()) p->setHttpUserAgent(QString::fromStdString(cfg.userAgent));
  if (!cfg.acceptLanguage.empty()) p->setHttpAcceptLanguage(QString::fromStdString(cfg.acceptLanguage));
  p->setSpellCheckEnabled(false);
  QWebEngineSettings* st = p->settings();
  st->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  st->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  st->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  st->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  st->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  st->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
  st->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  PageApi::InstallSchemeHandler(p);
  QObject::connect(p, &QWebEngineProfile::downloadRequested, p, &RouteDownload);
  s.profile = p;
  return p;
}

void Runtime::Shutdown() {
  State& s = S();
  if (!s.started) return;
  // Views and pages first: the profile must outlive every page of it.
  std::map<int, std::unique_ptr<Browser>> browsers;
  browsers.swap(s.browsers);
  for (auto& [id, b] : browsers) b->handler_ = nullptr;
  browsers.clear();
  if (s.profile) {
    CookieManager::Detach();
    delete s.profile;
    s.profile = nullptr;
  }
  s.started = false;
}

bool Runtime::CreateBrowser(const CreateParams& params) {
  if (!params.handler || !OnUiThread()) return false;
  QWidget* parentWidget = kit::WidgetFromHandle(params.parent);
  QWebEngineProfile* profile = Profile();
  if (!parentWidget || !profile) return false;
  State& s = S();
  int id = s.nextId++;
  std::unique_ptr<Browser> b(new Browser(id, params.handler));
  b->host_ = std::make_unique<BrowserHost>(*b, profile, parentWidget, params.rect, params.visible);
  s.browsers.emplace(id, std::move(b));
  // Announced (the handler hands its cookies over there) and loading before this returns: the
  // page's request and its render process then get going while the GUI thread makes the parent
  // window's first composition with the view, which with software GL takes ~150 ms of shader
  // compilation; from the event loop, the load would only start after it (measured: the first
  // page ~70 ms later).
  common::StartStep("browser created");
  Browser* browser = FromId(id);
  if (browser->handler()) browser->handler()->OnAfterCreated(*browser);
  browser = FromId(id);
  if (browser && !params.url.empty()) browser->LoadUrl(params.url);
  return true;
}

Browser* Runtime::FromId(int id) {
  auto it = S().browsers.find(id);
  return it == S().browsers.end() ? nullptr : it->second.get();
}

std::vector<int> Runtime::BrowserIds() {
  std::vector<int> ids;
  for (auto& [id, b] : S().browsers) ids.push_back(id);
  return ids;
}

void Runtime::DetachHandler(BrowserHandler* handler) {
  for (auto& [id, b] : S().browsers)
    if (b->handler_ == handler) b->handler_ = nullptr;
}

// Called by BrowserHost once the close has been decided.
void Runtime::DestroyBrowser(int id) {
  auto it = S().browsers.find(id);
  if (it == S().browsers.end()) return;
  Browser* b = it->second.get();
  // Its running downloads end with it, reported as cancelled while its handler still listens.
  auto range = S().downloads.equal_range(id);
  std::vector<QPointer<QWebEngineDownloadRequest>> running;
  for (auto d = range.first; d != range.second; ++d) running.push_back(d->second);
  S().downloads.erase(range.first, range.second);
  for (const QPointer<QWebEngineDownloadRequest>& d : running) {
    if (!d || d->isFinished() || d->property("givenUp").toBool()) continue;
    d->setProperty("givenUp", true);
    DownloadRecord r = RecordOf(d);
    r.isInProgress = r.isInterrupted = r.isComplete = false;
    r.isCanceled = true;
    if (b->handler()) b->handler()->OnDownloadUpdated(*b, r);
    d->cancel();
  }
  if (b->handler()) b->handler()->OnBeforeClose(*b);
  // The handler may have shut the runtime down meanwhile.
  it = S().browsers.find(id);
  if (it == S().browsers.end()) return;
  std::unique_ptr<Browser> gone = std::move(it->second);
  S().browsers.erase(it);
  gone.reset();
}

bool Runtime::OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void Runtime::PostTask(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void Runtime::SetTrustedOrigins(const std::vector<std::string>& origins) {
  S().trustedOrigins.clear();
  for (const std::string& o : origins) {
    std::string origin = OriginOf(o);
    if (!origin.empty()) S().trustedOrigins.push_back(origin);
  }
}

void Runtime::AddTrustedOrigin(const std::string& url) {
  std::string origin = OriginOf(url);
  if (!origin.empty() && !IsTrustedOrigin(origin)) S().trustedOrigins.push_back(origin);
}

bool Runtime::IsTrustedOrigin(const std::string& origin) {
  // An opaque origin (data:, about:, file:, a sandboxed frame) has no host: never trusted.
  if (origin.empty()) return false;
  for (const std::string& o : S().trustedOrigins)
    if (o == origin) return true;
  return false;
}

bool Runtime::RefuseForeignPage(const char* function, const std::string& what, const std::string& origin,
                                const std::string& detail) {
  if (IsTrustedOrigin(origin)) return false;
  std::string line = common::FormatNarrow("fun:[%s],name:[%s],origin:[%s],%s,err:[%s]\r\n", function, what.c_str(),
                                          origin.c_str(), detail.c_str(), "refused");
  os::DebugOutput(line);
  common::WriteLog(L"cef_PageApiRefused.txt", common::Utf8ToAnsi(line));
  return true;
}

}  // namespace web
