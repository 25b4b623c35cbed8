// The browser layer itself: start-up switches, the page API's transport and its origin check,
// the channel's surface, the cookie manager's matching.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>

#include "app/BrowserRuntime.h"
#include "browser/WebTestEnvironment.h"
#include "common/Log.h"
#include "common/Strings.h"
#include "platform/web/Browser.h"
#include "platform/web/BrowserHandler.h"
#include "platform/web/CookieManager.h"
#include "platform/web/Runtime.h"
#include "support/TestSupport.h"

using namespace webtest;

namespace {

struct Call {
  std::string name;
  std::vector<web::ProcessValue> args;
  web::Frame frame;
};

// A handler that records the page-API calls and the end of loads.
class Recorder : public web::BrowserHandler {
 public:
  void OnAfterCreated(web::Browser& b) override { id = b.GetIdentifier(); }
  void OnLoadingStateChange(web::Browser&, bool isLoading, bool, bool) override {
    if (!isLoading) ++loadsEnded;
  }
  bool OnProcessMessageReceived(web::Browser&, const web::Frame& frame, const std::string& name,
                                const std::vector<web::ProcessValue>& args) override {
    calls.push_back({name, args, frame});
    return true;
  }
  void OnBeforeClose(web::Browser&) override { closed = true; }
  bool Has(const std::string& name) const {
    return std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; });
  }
  int id = 0;
  int loadsEnded = 0;
  bool closed = false;
  std::vector<Call> calls;
};

class WebLayer : public ::testing::Test {
 protected:
  void Open(const std::string& url) {
    ASSERT_TRUE(web::Runtime::CreateBrowser({window.handle(), {0, 0, 800, 600}, url, &handler}));
    ASSERT_TRUE(WaitUntil([&] { return handler.loadsEnded > 0; })) << url;
  }
  web::Browser& B() { return *web::Runtime::FromId(handler.id); }
  void TearDown() override {
    if (web::Browser* b = web::Runtime::FromId(handler.id)) {
      b->Close(true);
      WaitUntil([&] { return handler.closed; });
    }
    web::Runtime::SetTrustedOrigins({Sim().HttpBase()});
  }
  HostWindow window;
  Recorder handler;
};

}  // namespace

TEST(WebRuntime, SwitchesNeverWeakenThePageAndTheSandboxGoesOnlyForRoot) {
  struct Case {
    bool root, gpu;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    std::vector<std::string> s = app::BrowserRuntime::Switches(c.root, c.gpu);
    auto has = [&](const std::string& name) { return std::find(s.begin(), s.end(), name) != s.end(); };
    for (const char* never :
         {"disable-web-security", "allow-running-insecure-content", "allow-outdated-plugins", "ppapi-flash-path",
          "ppapi-flash-versions", "disable-timeouts-for-profiling", "enable-experimental-web-platform-features"})
      EXPECT_FALSE(has(never)) << never;
    EXPECT_EQ(has("no-sandbox"), c.root);
    EXPECT_EQ(has("disable-gpu-sandbox"), c.root);
    EXPECT_EQ(has("enable-gpu"), c.gpu);
    EXPECT_TRUE(has("no-proxy-server") && has("enable-media-stream") && has("disable-gpu-shader-disk-cache"));
  }
}

TEST(WebRuntime, StartOwnsTheEngineSwitches) {
  // main() set QTWEBENGINE_REMOTE_DEBUGGING before Start: a candidate must not open a debugging port.
  EXPECT_EQ(std::getenv("QTWEBENGINE_REMOTE_DEBUGGING"), nullptr);
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  ASSERT_NE(flags, nullptr);
  EXPECT_NE(std::string(flags).find("--log-level=2"), std::string::npos) << flags;
  EXPECT_NE(std::string(flags).find("--lang=zh-CN"), std::string::npos) << flags;
  int argc = 1;
  char arg0[] = "x";
  char* argv[] = {arg0, nullptr};
  EXPECT_FALSE(web::Runtime::Start({}, argc, argv));  // once per process, before the application
}

TEST_F(WebLayer, EarlyCallsAreQueuedUntilTheChannelIsUp) {
  // The page calls during its first inline script, before the channel can exist.
  Open(Site("/exam/pages/api.html?call=OpenFaceMonitor&arg=%7B%22a%22%3A1%7D"));
  ASSERT_TRUE(WaitUntil([&] { return handler.Has("OpenFaceMonitor"); }));
  const Call& c = handler.calls.front();
  ASSERT_EQ(c.args.size(), 1u);
  EXPECT_TRUE(c.args[0].isString);
  EXPECT_EQ(c.args[0].text, "{\"a\":1}");
  EXPECT_TRUE(c.frame.isMain);
  EXPECT_EQ(c.frame.origin, Sim().HttpBase());
}

TEST_F(WebLayer, ArgumentRulesOfThePageObject) {
  Open(Site("/exam/pages/api.html"));
  // Wrong shapes send nothing; "" sends the call without argument; the last call marks the end.
  Eval(B(),
       "cef.OpenFaceMonitor(); cef.OpenFaceMonitor(5); cef.OpenFaceMonitor('a', 'b');"
       "cef.ScreenAndCapture(null); cef.OpenFaceMonitor(''); cef.ShowClientTitle('标题');"
       "var r = cef.ExamEnd('ignored'); cef.ShowClientTitle(String(r));");
  ASSERT_TRUE(WaitUntil([&] { return handler.calls.size() >= 4; }));
  Spin(std::chrono::milliseconds(100));
  ASSERT_EQ(handler.calls.size(), 4u);
  EXPECT_EQ(handler.calls[0].name, "OpenFaceMonitor");
  EXPECT_TRUE(handler.calls[0].args.empty());
  EXPECT_EQ(handler.calls[1].name, "ShowClientTitle");
  EXPECT_EQ(handler.calls[1].args.at(0).text, "标题");
  EXPECT_EQ(handler.calls[2].name, "ExamEnd");
  EXPECT_TRUE(handler.calls[2].args.empty());                // a function without argument sends none
  EXPECT_EQ(handler.calls[3].args.at(0).text, "undefined");  // functions return undefined
}

TEST_F(WebLayer, FramesOfTheExamSiteReachTheApiOthersAreRefused) {
  std::string same = Site("/exam/pages/api.html?call=ShowClientTitle&arg=same");
  std::string other = OtherSite("/exam/pages/api.html?call=OpenFaceCheck");
  std::string frames = "/exam/pages/api.html?frame=" + common::UrlEncode(same);
  Open(Site(frames));
  ASSERT_TRUE(WaitUntil([&] { return handler.Has("ShowClientTitle"); }));
  const Call& c = handler.calls.back();
  EXPECT_FALSE(c.frame.isMain);
  EXPECT_EQ(c.frame.origin, Sim().HttpBase());
  EXPECT_EQ(c.args.at(0).text, "same");

  // A third-party frame has the object too, but its calls never arrive; they are logged.
  handler.calls.clear();
  Eval(B(), "var f = document.createElement('iframe'); f.src = '" + other + "'; document.body.appendChild(f); 1");
  std::wstring log = common::LogFilePath(L"cef_PageApiRefused.txt");
  const std::string refusal = "name:[OpenFaceCheck],origin:[" + OtherSite("") + "]";
  ASSERT_TRUE(WaitUntil([&] {
    return testsupport::ReadFile(common::WideToUtf8(log)).find(refusal) != std::string::npos;
  })) << "refusal not logged: "
      << testsupport::ReadFile(common::WideToUtf8(log));
  Spin(std::chrono::milliseconds(100));
  EXPECT_FALSE(handler.Has("OpenFaceCheck"));

  // Trusted by the settings, the same frame is heard.
  web::Runtime::SetTrustedOrigins({Sim().HttpBase(), OtherSite("")});
  Eval(B(), "var g = document.createElement('iframe'); g.src = '" + other + "'; document.body.appendChild(g); 1");
  EXPECT_TRUE(WaitUntil([&] { return handler.Has("OpenFaceCheck"); }));
}

// A sub-frame's call travels as a request of the page-API scheme; its argument arrives as the
// page sent it, whatever it holds: the query's own separators, "%" and "+", a character outside
// the first plane, the Unicode noncharacters (which Qt's query decoder replaces). The main frame's
// channel delivers the same text.
TEST_F(WebLayer, ASubFramesArgumentArrivesAsThePageSentIt) {
  const std::string text = "考试 a+b&a=c&n=ExamEnd %25 \xF0\x9F\x98\x80 \xEF\xBF\xBE\xEF\xB7\x90\xF4\x8F\xBF\xBF end";
  const std::string script = "'考试 a+b&a=c&n=ExamEnd %25 \\uD83D\\uDE00 \\uFFFE\\uFDD0\\uDBFF\\uDFFF end'";
  Open(Site("/exam/pages/api.html?frame=" + common::UrlEncode(Site("/exam/pages/api.html"))));
  ASSERT_TRUE(WaitUntil([&] {
    return Eval(B(), "var f = document.querySelector('iframe'); !!(f && f.contentWindow.cef && 1)") == "true";
  })) << "the sub-frame's page object did not come";
  Eval(B(), "document.querySelector('iframe').contentWindow.cef.ShowClientTitle(" + script + "); 1");
  ASSERT_TRUE(WaitUntil([&] { return handler.Has("ShowClientTitle"); })) << "the sub-frame's call did not arrive";
  EXPECT_FALSE(handler.calls.back().frame.isMain);
  ASSERT_EQ(handler.calls.back().args.size(), 1u);
  EXPECT_EQ(handler.calls.back().args[0].text, text);
  EXPECT_FALSE(handler.Has("ExamEnd"));

  handler.calls.clear();
  Eval(B(), "cef.ShowClientTitle(" + script + "); 1");
  ASSERT_TRUE(WaitUntil([&] { return handler.Has("ShowClientTitle"); })) << "the main frame's call did not arrive";
  EXPECT_TRUE(handler.calls.back().frame.isMain);
  EXPECT_EQ(handler.calls.back().args.at(0).text, text);
}

// The main frame is judged by its own origin too: a page of another site, or one without a
// site (data:), has the object but is never heard.
TEST_F(WebLayer, AMainFrameOfAnotherOriginIsRefused) {
  const std::string refusedLog = common::WideToUtf8(common::LogFilePath(L"cef_PageApiRefused.txt"));
  struct Case {
    std::string url;
    std::string refusal;  // what the line in the log holds
  } cases[] = {
      {OtherSite("/exam/pages/api.html?call=OpenFaceCheck"),
       "name:[OpenFaceCheck],origin:[" + OtherSite("") + "],frame:[main],main:[" + OtherSite("") + "]"},
      {"data:text/html,<script>cef.LoginOutFromWeb()</script>", "name:[LoginOutFromWeb],origin:[],frame:[main]"},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    ASSERT_TRUE(web::Runtime::CreateBrowser({window.handle(), {0, 0, 800, 600}, c.url, &recorder}));
    ASSERT_TRUE(WaitUntil([&] { return testsupport::ReadFile(refusedLog).find(c.refusal) != std::string::npos; }))
        << "refusal not logged: " << testsupport::ReadFile(refusedLog);
    Spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(recorder.calls.empty()) << c.url << ": " << recorder.calls.front().name;
    web::Runtime::FromId(recorder.id)->Close(true);
    ASSERT_TRUE(WaitUntil([&] { return recorder.closed; }));
  }
  // The same page is heard once its site is trusted (as the exam window's first page is).
  web::Runtime::AddTrustedOrigin(OtherSite("/exam/login"));
  Open(OtherSite("/exam/pages/api.html?call=OpenFaceCheck"));
  ASSERT_TRUE(WaitUntil([&] { return handler.Has("OpenFaceCheck"); }));
  EXPECT_TRUE(handler.calls.front().frame.isMain);
  EXPECT_EQ(handler.calls.front().frame.origin, OtherSite(""));
}

TEST(WebRuntime, OriginsAreSchemeHostAndPort) {
  EXPECT_EQ(web::Runtime::OriginOf("HTTP://Exam.Example:8080/a?b"), "http://exam.example:8080");
  EXPECT_EQ(web::Runtime::OriginOf("https://exam.example:443/"), "https://exam.example");
  EXPECT_EQ(web::Runtime::OriginOf("http://exam.example:80"), "http://exam.example");
  EXPECT_EQ(web::Runtime::OriginOf("http://exam.example:443"), "http://exam.example:443");
  for (const char* opaque : {"data:text/html,x", "about:blank", "file:///etc/passwd", "null", ""})
    EXPECT_EQ(web::Runtime::OriginOf(opaque), "") << opaque;
  EXPECT_FALSE(web::Runtime::IsTrustedOrigin(""));
}

TEST_F(WebLayer, TheChannelHoldsOnlyThePageApiEndpoint) {
  Open(Site("/exam/pages/api.html"));
  QFile f(":/qtwebchannel/qwebchannel.js");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  std::string lib = f.readAll().toStdString();
  // The page builds its own channel on the transport and looks at everything it can reach.
  Eval(B(), lib +
                ";new QWebChannel(qt.webChannelTransport, function (ch) {"
                "  var api = ch.objects.pageApi;"
                "  window.seen = JSON.stringify({objects: Object.keys(ch.objects),"
                "    methods: Object.keys(api).filter(function (k) { return typeof api[k] === 'function'; })"
                "      .filter(function (k) { return !/^(connect|disconnect)$/.test(k); }).sort()});"
                "  api.deleteLater();"
                "}); 1");
  std::string seen;
  ASSERT_TRUE(WaitUntil([&] {
    seen = Eval(B(), "window.seen || ''");
    return seen.size() > 2;
  }));
  EXPECT_NE(seen.find("\\\"objects\\\":[\\\"pageApi\\\"]"), std::string::npos) << seen;
  // QObject's own members are there, but nothing of ours besides the one entry point.
  for (const char* m : {"message", "deleteLater"}) EXPECT_NE(seen.find(m), std::string::npos) << seen;
  Spin(std::chrono::milliseconds(100));
  // deleteLater of a registered object is refused by the channel: the API still works.
  Eval(B(), "cef.OpenFaceCheck(); 1");
  EXPECT_TRUE(WaitUntil([&] { return handler.Has("OpenFaceCheck"); }));
}

TEST(WebCookies, VisitMatchesAsABrowserSendsCookies) {
  const int64_t now = 1700000000;
  auto cookie = [](std::string domain, std::string path, bool secure, int64_t expires = 0) {
    web::Cookie c;
    c.name = "n";
    c.domain = std::move(domain);
    c.path = std::move(path);
    c.secure = secure;
    c.hasExpires = expires != 0;
    c.expires = expires;
    return c;
  };
  struct Case {
    const char* what;
    web::Cookie c;
    const char* url;
    bool match;
  } cases[] = {
      {"host-only, same host", cookie("exam.example", "/", false), "http://exam.example/a", true},
      {"host-only, sub-domain", cookie("exam.example", "/", false), "http://www.exam.example/", false},
      {"domain cookie, sub-domain", cookie(".exam.example", "/", false), "http://www.exam.example/", true},
      {"domain cookie, the domain", cookie(".exam.example", "/", false), "http://exam.example/", true},
      {"domain cookie, suffix only", cookie(".exam.example", "/", false), "http://badexam.example/", false},
      {"path prefix on a boundary", cookie("h.example", "/exam", false), "http://h.example/exam/x", true},
      {"path prefix not on a boundary", cookie("h.example", "/exam", false), "http://h.example/examx", false},
      {"secure over http", cookie("h.example", "/", true), "http://h.example/", false},
      {"secure over https", cookie("h.example", "/", true), "https://h.example/", true},
      {"secure on loopback", cookie("127.0.0.1", "/", true), "http://127.0.0.1:8080/", true},
      {"expired", cookie("h.example", "/", false, now - 1), "http://h.example/", false},
      {"not yet expired", cookie("h.example", "/", false, now + 60), "http://h.example/", true},
  };
  for (const Case& c : cases) EXPECT_EQ(web::CookieManager::Matches(c.c, c.url, now), c.match) << c.what;
}

TEST_F(WebLayer, CookieStoreMirrorSeesServerAndSetCookies) {
  web::CookieManager* m = web::CookieManager::Global();
  ASSERT_NE(m, nullptr);
  web::Cookie set;
  set.name = "layer_set";
  set.value = "v";
  set.httpOnly = true;
  set.secure = true;
  set.path = "/";
  ASSERT_TRUE(m->SetCookie(Site("/"), set));
  Open(Site("/exam/pages/cookies.html"));
  std::vector<web::Cookie> seen;
  auto visit = [&] {
    seen.clear();
    m->VisitUrlCookies(Site("/exam/pages/x"), true, [&](const web::Cookie& c, int, int, bool&) {
      seen.push_back(c);
      return true;
    });
    Spin(std::chrono::milliseconds(20));
  };
  auto find = [&](const std::string& name) {
    auto it = std::find_if(seen.begin(), seen.end(), [&](const web::Cookie& c) { return c.name == name; });
    return it == seen.end() ? nullptr : &*it;
  };
  ASSERT_TRUE(WaitUntil([&] {
    visit();
    return find("layer_set") && find("page_h") && find("page_a");
  }));
  EXPECT_TRUE(find("layer_set")->httpOnly && find("layer_set")->secure);
  EXPECT_TRUE(find("page_h")->httpOnly);
  // The page itself cannot read the HTTP-only ones.
  std::string visible = Eval(B(), "document.cookie");
  EXPECT_EQ(visible.find("layer_set"), std::string::npos) << visible;
  EXPECT_EQ(visible.find("page_h"), std::string::npos) << visible;
  EXPECT_NE(visible.find("page_a"), std::string::npos) << visible;
  // Another host gets none of them.
  bool other = false;
  m->VisitUrlCookies(OtherSite("/"), true, [&](const web::Cookie&, int, int, bool&) { return other = true; });
  Spin(std::chrono::milliseconds(50));
  EXPECT_FALSE(other);

  for (const char* n : {"layer_set", "page_a", "page_h", "page_s"}) m->DeleteCookies("127.0.0.1", n);
  ASSERT_TRUE(WaitUntil([&] {
    visit();
    return seen.empty();
  }));
}

TEST(WebLayerTwoBrowsers, EachCallReachesTheBrowserItCameFrom) {
  HostWindow window;
  Recorder first, second;
  auto frameOf = [](const std::string& arg) {
    std::string inner = Site("/exam/pages/api.html?call=ShowClientTitle&arg=" + arg);
    return Site("/exam/pages/api.html?call=OpenFaceMonitor&arg=" + arg + "&frame=" + common::UrlEncode(inner));
  };
  ASSERT_TRUE(web::Runtime::CreateBrowser({window.handle(), {0, 0, 400, 600}, frameOf("one"), &first}));
  ASSERT_TRUE(web::Runtime::CreateBrowser({window.handle(), {400, 0, 800, 600}, frameOf("two"), &second}));
  auto both = [](const Recorder& r) { return r.Has("OpenFaceMonitor") && r.Has("ShowClientTitle"); };
  ASSERT_TRUE(WaitUntil([&] { return both(first) && both(second); }));
  Spin(std::chrono::milliseconds(50));
  for (auto [r, arg] : {std::pair<Recorder*, const char*>{&first, "one"}, {&second, "two"}}) {
    ASSERT_EQ(r->calls.size(), 2u) << arg;
    for (const Call& c : r->calls) EXPECT_EQ(c.args.at(0).text, arg) << c.name;  // main frame and sub-frame
  }
  for (Recorder* r : {&first, &second}) {
    web::Runtime::FromId(r->id)->Close(true);
    WaitUntil([&] { return r->closed; });
  }
}

// The browser is announced, and its page asked for, before CreateBrowser returns (so the page's
// web contents and render process get going while the caller's window still makes its first
// composition with the view, ~150 ms of software GL in the program); the load's own callbacks
// come later, from the event loop, after the announcement.
TEST_F(WebLayer, TheBrowserIsAnnouncedBeforeCreateBrowserReturnsAndLoadsAfterwards) {
  struct Order : Recorder {
    void OnAfterCreated(web::Browser& b) override {
      Recorder::OnAfterCreated(b);
      seen.push_back("created");
    }
    void OnLoadingStateChange(web::Browser& b, bool isLoading, bool back, bool forward) override {
      Recorder::OnLoadingStateChange(b, isLoading, back, forward);
      if (seen.back() != "loading") seen.push_back("loading");
    }
    std::vector<std::string> seen;
  } order;
  const std::string url = Site("/exam/pages/cookies.html");
  ASSERT_TRUE(web::Runtime::CreateBrowser({window.handle(), {0, 0, 800, 600}, url, &order}));
  EXPECT_EQ(order.seen, std::vector<std::string>{"created"});
  ASSERT_TRUE(WaitUntil([&] { return order.loadsEnded > 0; }));
  EXPECT_EQ(order.seen, (std::vector<std::string>{"created", "loading"}));
  EXPECT_EQ(web::Runtime::FromId(order.id)->GetMainFrameUrl(), url);
  web::Runtime::FromId(order.id)->Close(true);
  ASSERT_TRUE(WaitUntil([&] { return order.closed; }));
}
