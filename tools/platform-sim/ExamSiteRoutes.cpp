// The exam site as a candidate meets it: the web login page the unit-login address leads to,
// the exam page behind it and the second page the exam page opens.
//
//   GET  /exam/login?fid=F[&error=1]  login form (pages/exam-login.html)
//   POST /exam/login                  form fid, name, password: an account of the unit logs in
//                                     (SIMSESSION, HttpOnly) and goes on to the exam page (with
//                                     --exam-pages: the institution's start page); a wrong
//                                     one comes back to the form with "用户名或密码错误"
//   GET  /exam/test/examcode          the exam page (pages/exam-page.html, PAGE "main"); sets its
//                                     own session cookies EXAMSID (HttpOnly) and exam_uid; without
//                                     a login session: 302 to the login form
//   GET  /exam/test/second            the page the exam page opens with window.open (PAGE "second")
//
// The pages record what happens to them (not recorded as requests of their own):
//   POST /sim/page-results  {"page","kind","name","value",...}: kind "loaded" (value: the page's
//        document.cookie), "action" (a button was pressed; value: its configuration text),
//        "callback" (a CLIENT_* callback ran; name, value: JSON.stringify of its argument,
//        argtype), "closed" (the page went away: its tab was closed or it navigated elsewhere;
//        sent as a beacon). Recorded in the event log with every string member as a note.
// Test driver of the pages (control, not recorded):
//   POST /sim/page-actions {"page":"main"|"second"|"login","action":"press","button":NAME[,"arg":T]}
//        or {"page":"login","action":"login","name":N,"password":P}: queued; the page asks for
//        the next one every 100 ms, backing off to 1 s while none comes (GET
//        /exam/test/next-action?page=P -> the action or null) and
//        carries it out through its own button, as a candidate would.
//   POST /sim/page-actions/clear (pages loaded before it get nothing more)
#include <QFile>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <deque>
#include <map>
#include <mutex>

#include "Routes.h"

namespace sim {
namespace {

constexpr const char* kExamPath = "/exam/test/examcode";
constexpr const char* kSecondPath = "/exam/test/second";

struct PageActions {
  std::mutex mutex;
  std::map<std::string, std::deque<std::string>> queued;  // page -> action objects (JSON text)
  // Pages are handed the generation they were loaded in and ask with it: after a clear, a page
  // of before (one still closing, with a request on its way) takes nothing meant for the next.
  int generation = 1;
};


PageActions& Actions() {
  static PageActions actions;
  return actions;
}

int Generation() {
  std::lock_guard<std::mutex> lock(Actions().mutex);
  return Actions().generation;
}

std::string PageTemplate(const std::string& name) {
  QFile f(QString::fromStdString(":/pages/" + name));
  if (!f.open(QIODevice::ReadOnly)) return std::string();
  return f.readAll().toStdString();
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Fills {{KEY}} with the HTML-escaped values.
std::string Fill(std::string page, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    std::string mark = "{{" + key + "}}", text = HtmlEscape(value);
    for (size_t pos = page.find(mark); pos != std::string::npos; pos = page.find(mark, pos + text.size()))
      page.replace(pos, mark.size(), text);
  }
  return page;
}

void Html(httplib::Response& res, const std::string& body) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "text/html; charset=utf-8");
}

void Json(httplib::Response& res, const std::string& body) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json");
}

void Redirect(httplib::Response& res, const std::string& location) {
  res.status = 302;
  res.set_header("Location", location);
}

void ExamPage(SimContext& ctx, const httplib::Request& req, httplib::Response& res, const std::string& page) {
  std::optional<User> user = ctx.SessionUser(req);
  if (!user) {
    SimContext::Note("session", "none");
    Redirect(res, ctx.Config("site.login_path", "/exam/login"));
    return;
  }
  SimContext::Note("session_uid", std::to_string(user->uid));
  if (page == "main") {
    res.set_header("Set-Cookie", "EXAMSID=" + SimContext::RandomToken(20) + "; Path=/; HttpOnly");
    res.set_header("Set-Cookie", "exam_uid=" + std::to_string(user->uid) + "; Path=/");
  }
  Html(res, Fill(PageTemplate("exam-page.html"), {{"PAGE", page},
                                                  {"TITLE", page == "main" ? "在线考试 · examcode" : "答题页"},
                                                  {"NAME", user->realname},
                                                  {"UID", std::to_string(user->uid)},
                                                  {"EXAM", "examcode"},
                                                  {"GEN", std::to_string(Generation())}}));
}

}  // namespace

void RegisterExamSiteRoutes(Router& router) {
  SimContext& ctx = router.Context();
  const std::string loginPath = ctx.Config("site.login_path", "/exam/login");

  router.Get(loginPath, [](const httplib::Request& req, httplib::Response& res) {
    Html(res, Fill(PageTemplate("exam-login.html"), {{"FID", req.get_param_value("fid")},
                                                     {"ERROR", req.has_param("error") ? "用户名或密码错误" : ""},
                                                     {"GEN", std::to_string(Generation())}}));
  });
  router.Post(loginPath, [&ctx, loginPath](const httplib::Request& req, httplib::Response& res) {
    std::string fid = req.get_param_value("fid"), name = req.get_param_value("name");
    std::optional<User> user = ctx.FindUser(name, false);
    bool ok = user && user->password == req.get_param_value("password") && (fid.empty() || fid == user->schoolId);
    SimContext::Note("login_ok", ok ? "1" : "0");
    SimContext::Note("name", name);
    if (!ok) {
      Redirect(res, loginPath + "?fid=" + httplib::detail::encode_query_param(fid) + "&error=1");
      return;
    }
    res.set_header("Set-Cookie", "SIMSESSION=" + ctx.NewSession(user->uid) + "; Path=/; HttpOnly");
    Redirect(res, ExamStartPath(ctx));
  });
  router.Get(kExamPath,
             [&ctx](const httplib::Request& req, httplib::Response& res) { ExamPage(ctx, req, res, "main"); });
  router.Get(kSecondPath,
             [&ctx](const httplib::Request& req, httplib::Response& res) { ExamPage(ctx, req, res, "second"); });

  router.Post("/sim/page-results", [](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    doc.Parse(req.body.c_str());
    if (doc.HasParseError() || !doc.IsObject()) {
      res.status = 400;
      Json(res, "{\"ok\":false,\"error\":\"JSON object expected\"}");
      return;
    }
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
      if (it->value.IsString()) SimContext::Note(it->name.GetString(), it->value.GetString());
    Json(res, "{\"ok\":true}");
  });

  router.Control("GET", "/exam/test/next-action", [](const httplib::Request& req, httplib::Response& res) {
    std::string next = "null";
    {
      std::lock_guard<std::mutex> lock(Actions().mutex);
      auto& queue = Actions().queued[req.get_param_value("page")];
      if (!queue.empty() && req.get_param_value("gen") == std::to_string(Actions().generation)) {
        next = queue.front();
        queue.pop_front();
      }
    }
    Json(res, next);
  });
  router.Control("POST", "/sim/page-actions", [](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    doc.Parse(req.body.c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("page") || !doc["page"].IsString() ||
        !doc.HasMember("action") || !doc["action"].IsString()) {
      res.status = 400;
      Json(res, "{\"ok\":false,\"error\":\"page and action required\"}");
      return;
    }
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    doc.Accept(w);
    std::lock_guard<std::mutex> lock(Actions().mutex);
    Actions().queued[doc["page"].GetString()].push_back(sb.GetString());
    Json(res, "{\"ok\":true}");
  });
  router.Control("POST", "/sim/page-actions/clear", [](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(Actions().mutex);
    Actions().queued.clear();
    ++Actions().generation;
    Json(res, "{\"ok\":true}");
  });
}

}  // namespace sim
