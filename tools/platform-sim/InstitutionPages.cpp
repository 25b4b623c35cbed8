// The institution's own exam pages as the exam site (--exam-pages DIR, or the configuration key
// site.exam_pages): the simulator still plays the unit login, the web login form, the SSO and
// IM accounts, the cloud store and the proctor, and the web login leads on to these pages.
//
//   GET /exam/site/PATH     a regular file inside DIR (no "..", nothing outside DIR, no folder
//                            listings); needs the web login's session like the built-in exam
//                            page (else 302 to the login form). The start page (site.exam_start,
//                            default index.html) sets the exam session cookies EXAMSID (HttpOnly)
//                            and exam_uid, as the built-in page does. HTML files get
//                            <script src="/sim/recorder.js"></script> first in their <head>.
//   GET /sim/recorder.js     the recorder (pages/recorder.js): the page's cef.* calls and the
//                            client's CLIENT_* callbacks go to POST /sim/page-results
//   GET /sim/page-results    -> [{"seq","page","kind","name","value","argtype","href"}, ...]:
//                            every page result recorded so far, oldest first (?since=SEQ: later
//                            ones only)
#include <QFile>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Routes.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPagesPrefix = "/exam/site/";

std::string ContentType(const fs::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// The file a request names inside the pages folder, or empty when it names none: the path is
// resolved and must stay inside the folder, so "..", links out of it and odd bytes lead nowhere.
fs::path PageFile(const std::string& folder, const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos)
    return {};
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return {};
  const fs::path file = fs::weakly_canonical(root / relative, ec);
  if (ec) return {};
  const auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (rootEnd != root.end() || fileIt == file.end()) return {};
  if (!fs::is_regular_file(file, ec)) return {};
  return file;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The recorder goes first into <head> (or first into the document when it has none), so it is
// there before any of the page's own scripts.
std::string WithRecorder(std::string html) {
  static const std::string kTag = "<script src=\"/sim/recorder.js\"></script>";
  size_t head = std::string::npos;
  for (size_t pos = html.find('<'); pos != std::string::npos; pos = html.find('<', pos + 1)) {
    if (html.compare(pos, 5, "<head") == 0 || html.compare(pos, 5, "<HEAD") == 0) {
      head = html.find('>', pos);
      break;
    }
  }
  if (head == std::string::npos) return kTag + html;
  return html.insert(head + 1, kTag);
}

std::string Text(const rapidjson::Value& v, const char* key) {
  auto it = v.FindMember(key);
  return it != v.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
}

}  // namespace

std::string ExamStartPath(const SimContext& ctx) {
  if (ctx.Config("site.exam_pages").empty()) return "/exam/test/examcode";
  return kPagesPrefix + ctx.Config("site.exam_start", "index.html");
}

void RegisterInstitutionPages(Router& router) {
  SimContext& ctx = router.Context();
  router.Get(
      "/exam/site/(.*)",
      [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string folder = ctx.Config("site.exam_pages");
        const fs::path file = folder.empty() ? fs::path() : PageFile(folder, req.matches[1].str());
        if (file.empty()) {
          res.status = 404;
          res.set_content("not found", "text/plain");
          return;
        }
        std::optional<User> user = ctx.SessionUser(req);
        if (!user) {
          SimContext::Note("session", "none");
          res.status = 302;
          res.set_header("Location", ctx.Config("site.login_path", "/exam/login"));
          return;
        }
        SimContext::Note("session_uid", std::to_string(user->uid));
        if (req.path == ExamStartPath(ctx)) {
          res.set_header("Set-Cookie", "EXAMSID=" + SimContext::RandomToken(20) + "; Path=/; HttpOnly");
          res.set_header("Set-Cookie", "exam_uid=" + std::to_string(user->uid) + "; Path=/");
        }
        std::string body = ReadAll(file);
        const std::string type = ContentType(file);
        if (type.rfind("text/html", 0) == 0) body = WithRecorder(std::move(body));
        res.set_header("Cache-Control", "no-store");
        res.set_content(body, type);
      },
      true);

  router.Control("GET", "/sim/recorder.js", [](const httplib::Request&, httplib::Response& res) {
    QFile f(":/pages/recorder.js");
    if (!f.open(QIODevice::ReadOnly)) {
      res.status = 500;
      return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(f.readAll().toStdString(), "text/javascript; charset=utf-8");
  });

  router.Control("GET", "/sim/page-results", [&ctx](const httplib::Request& req, httplib::Response& res) {
    int64_t since = req.has_param("since") ? std::atoll(req.get_param_value("since").c_str()) : 0;
    rapidjson::Document events;
    events.Parse(ctx.EventsJson("/sim/page-results", since).c_str());
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    w.StartArray();
    if (events.IsArray()) {
      for (const auto& e : events.GetArray()) {
        if (!e.IsObject() || !e.HasMember("notes") || !e["notes"].IsObject()) continue;
        const auto& notes = e["notes"];
        w.StartObject();
        w.Key("seq");
        w.Int64(e.HasMember("seq") && e["seq"].IsInt64() ? e["seq"].GetInt64() : 0);
        for (const char* key : {"page", "kind", "name", "value", "argtype", "href"}) {
          const std::string value = Text(notes, key);
          if (value.empty() && std::string(key) == "argtype") continue;
          w.Key(key);
          w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
        }
        w.EndObject();
      }
    }
    w.EndArray();
    res.set_content(sb.GetString(), "application/json");
  });
}

}  // namespace sim
