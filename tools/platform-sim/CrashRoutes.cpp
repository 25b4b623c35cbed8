// The crash-report endpoint: the client's sender POSTs a report folder (multipart, one part per
// file); each report is stored under <data dir>/crash/<n>/ and its properties noted in the event.
//   POST /crash/upload      -> {"result":1,"id":"<n>"}; a request without properties.txt -> result 0
//   GET  /sim/crash/reports -> [{"id","files":{name:size},"properties":{k:v},"backtrace"}], oldest first
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Routes.h"

namespace sim {
namespace {

// One stored upload, built up by the upload handler and printed by the listing.
struct Report {
  std::string id;
  // Sizes in bytes, keyed by the name SafeName gave the file, which can differ from the name sent.
  std::map<std::string, size_t> files;
  std::map<std::string, std::string> properties;
  // Stays empty when the upload has no backtrace.txt part.
  std::string backtrace;
};

// Requests can run on several threads, so reports is read and extended only under mutex.
struct CrashStore {
  std::mutex mutex;
  std::vector<Report> reports;
} store;

// Letters, digits, ".", "_" and "-" only, never leading with "." (no way out of the folder).
std::string SafeName(const std::string& name) {
  std::string safe;
  // For example "../a b.txt" becomes ".._a_b.txt" here, and the leading dot then makes it
  // "_.._a_b.txt"; an empty name ends as "_".
  for (char c : name)
    safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '_';
  if (safe.empty() || safe[0] == '.') safe = "_" + safe;
  return safe;
}

}  // namespace

void RegisterCrashRoutes(Router& router) {
  SimContext& ctx = router.Context();
  router.Post("/crash/upload", [&ctx](const httplib::Request& req, httplib::Response& res) {
    // Looks up the part's form name, not its filename. A refusal is told by result 0 alone, with
    // no error status set.
    if (!req.has_file("properties.txt")) {
      res.set_content("{\"result\":0,\"mes\":\"no properties\"}", "application/json");
      return;
    }
    Report report;
    {
      // With two reports stored the next id is "3". The count lives in memory, so numbering starts
      // at 1 in each run.
      std::lock_guard<std::mutex> lock(store.mutex);
      report.id = std::to_string(store.reports.size() + 1);
    }
    // dataDir must end in "/" and exist already, since each mkdir makes one level. A folder that
    // is already there is no obstacle.
    const std::string dir = ctx.dataDir + "crash/" + report.id + "/";
    ::mkdir((ctx.dataDir + "crash/").c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    for (const auto& [name, part] : req.files) {
      // Names that come out equal, such as "a b" and "a_b", share one file: the last part written
      // wins, in content and in size.
      const std::string safe = SafeName(part.filename.empty() ? name : part.filename);
      std::ofstream(dir + safe, std::ios::binary) << part.content;
      report.files[safe] = part.content.size();
    }
    std::istringstream lines(req.get_file_value("properties.txt").content);
    for (std::string line; std::getline(lines, line);) {
      // Splits at the first "=", so "A=b=c" gives "A" the value "b=c". Lines without "=" are
      // dropped, and a repeated key keeps its last value.
      size_t eq = line.find('=');
      if (eq != std::string::npos) report.properties[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (req.has_file("backtrace.txt")) report.backtrace = req.get_file_value("backtrace.txt").content;
    SimContext::Note("report", report.id);
    // Indexing adds a missing key with an empty value, so the listing shows it too.
    SimContext::Note("AppName", report.properties["AppName"]);
    SimContext::Note("SignalName", report.properties["SignalName"]);
    {
      // Added only after the files are written, so a listed report is complete; the lock is not
      // held during disk work.
      std::lock_guard<std::mutex> lock(store.mutex);
      store.reports.push_back(report);
    }
    res.set_content("{\"result\":1,\"id\":\"" + report.id + "\"}", "application/json");
  });

  router.Control("GET", "/sim/crash/reports", [](const httplib::Request&, httplib::Response& res) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartArray();
    {
      // Held for the whole loop, because a push_back meanwhile could move the reports being read.
      std::lock_guard<std::mutex> lock(store.mutex);
      for (const Report& r : store.reports) {
        w.StartObject();
        w.Key("id");
        w.String(r.id.c_str());
        w.Key("files");
        w.StartObject();
        for (const auto& [name, size] : r.files) {
          w.Key(name.c_str());
          w.Uint64(size);
        }
        w.EndObject();
        w.Key("properties");
        w.StartObject();
        for (const auto& [k, v] : r.properties) {
          w.Key(k.c_str());
          w.String(v.c_str());
        }
        w.EndObject();
        w.Key("backtrace");
        // The explicit length keeps text after a zero byte, where the plain c_str() calls would
        // stop.
        w.String(r.backtrace.c_str(), static_cast<rapidjson::SizeType>(r.backtrace.size()));
        w.EndObject();
      }
    }
    w.EndArray();
    res.set_content(buffer.GetString(), "application/json");
  });
}

}  // namespace sim
