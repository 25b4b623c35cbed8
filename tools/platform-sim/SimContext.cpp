// Shared simulator state, the event log, fault modes and the Router that wraps every endpoint.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "Routes.h"

namespace sim {
namespace {

thread_local std::map<std::string, std::string>* t_notes = nullptr;

std::string EscapeRegex(const std::string& path) {
  static const std::string special = R"(.^$|()[]{}*+?\)";
  std::string out;
  for (char c : path) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void Str(JsonWriter& w, const std::string& s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }

// Bytes that are not valid UTF-8 would break the event JSON: keep them as "\xNN" text.
std::string SafeText(const std::string& s, size_t limit = 64 * 1024) {
  std::string out;
  size_t n = std::min(s.size(), limit);
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
      ++i;
    }
  }
  return out;
}

std::string EventJson(int64_t seq, const std::string& endpoint, const httplib::Request& req, const std::string& fault,
                      const std::map<std::string, std::string>& notes, int status) {
  rapidjson::StringBuffer sb;
  JsonWriter w(sb);
  w.StartObject();
  w.Key("seq");
  w.Int64(seq);
  w.Key("endpoint");
  Str(w, endpoint);
  w.Key("method");
  Str(w, req.method);
  w.Key("target");
  Str(w, SafeText(req.target));
  w.Key("path");
  Str(w, SafeText(req.path));
  size_t q = req.target.find('?');
  w.Key("query");
  Str(w, SafeText(q == std::string::npos ? "" : req.target.substr(q + 1)));
  w.Key("params");
  w.StartObject();
  for (const auto& [k, v] : req.params) {
    Str(w, SafeText(k));
    Str(w, SafeText(v));
  }
  w.EndObject();
  w.Key("headers");
  w.StartObject();
  for (const auto& [k, v] : req.headers) {
    if (k == "REMOTE_ADDR" || k == "REMOTE_PORT") continue;
    Str(w, SafeText(k));
    Str(w, SafeText(v));
  }
  w.EndObject();
  w.Key("cookie");
  Str(w, SafeText(req.get_header_value("Cookie")));
  w.Key("body_size");
  w.Uint64(req.body.size());
  w.Key("files");
  w.StartArray();
  for (const auto& [k, f] : req.files) {
    w.StartObject();
    w.Key("name");
    Str(w, SafeText(f.name));
    w.Key("filename");
    Str(w, SafeText(f.filename));
    w.Key("content_type");
    Str(w, SafeText(f.content_type));
    w.Key("size");
    w.Uint64(f.content.size());
    w.Key("content");
    Str(w, f.filename.empty() ? SafeText(f.content) : "");
    w.EndObject();
  }
  w.EndArray();
  w.Key("fault");
  Str(w, fault);
  w.Key("status");
  w.Int(status);
  w.Key("notes");
  w.StartObject();
  for (const auto& [k, v] : notes) {
    Str(w, SafeText(k));
    Str(w, SafeText(v));
  }
  w.EndObject();
  w.EndObject();
  return sb.GetString();
}

void ApplyFault(SimContext& ctx, const Fault& f, const httplib::Request& req, httplib::Response& res) {
  if (f.mode == "status") {
    res.status = f.status;
    res.set_content("{\"result\":false,\"mes\":\"simulated status\"}", "application/json");
  } else if (f.mode == "redirect") {
    ctx.AllowOnce(req.target);
    res.status = 302;
    res.set_header("Location", "/sim/hop?n=1&of=" + std::to_string(std::max(1, f.hops)) +
                                   "&to=" + httplib::detail::encode_query_param(req.target));
    res.set_header("Set-Cookie", "sim_hop0=0; Path=/");
  } else if (f.mode == "loop") {
    // Into /sim/loop, which redirects to itself whatever the method the client follows with.
    res.status = 302;
    res.set_header("Location", "/sim/loop");
  } else if (f.mode == "location") {
    res.status = 302;
    res.set_header("Location", f.location.empty() ? "/" : f.location);
  } else if (f.mode == "trickle") {
    size_t size = std::max<size_t>(std::min<size_t>(f.size, 1024 * 1024), 2);
    int intervalMs = std::max(1, f.delayMs);
    res.set_content_provider(size, "application/json",
                             [size, intervalMs](size_t offset, size_t, httplib::DataSink& sink) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
                               char c = offset == 0 ? '"' : offset == size - 1 ? '"' : 'a';
                               return sink.write(&c, 1);
                             });
  } else if (f.mode == "empty") {
    res.set_content("", "application/json");
  } else if (f.mode == "malformed") {
    res.set_content("{\"result\":true,\"status\":tru", "application/json");
  } else if (f.mode == "null") {
    res.set_content("null", "application/json");
  } else if (f.mode == "huge") {
    size_t size = std::max<size_t>(f.size, 16);
    res.set_content_provider(size, "application/json", [size](size_t offset, size_t length, httplib::DataSink& sink) {
      static const std::string head = "{\"pad\":\"";
      size_t n = std::min({length, size - offset, static_cast<size_t>(64 * 1024)});
      std::string data(n, 'a');
      for (size_t i = 0; i < n; ++i) {
        size_t p = offset + i;
        if (p < head.size()) data[i] = head[p];
        else if (p == size - 2) data[i] = '"';
        else if (p == size - 1) data[i] = '}';
      }
      sink.write(data.data(), n);
      return true;
    });
  } else if (f.mode == "stream") {
    // The same body without a Content-Length (chunked): the client learns its size only by reading.
    size_t size = std::max<size_t>(f.size, 16);
    auto sent = std::make_shared<size_t>(0);
    res.set_chunked_content_provider("application/json", [size, sent](size_t, httplib::DataSink& sink) {
      size_t n = std::min(size - *sent, static_cast<size_t>(64 * 1024));
      std::string data(n, 'a');
      if (*sent == 0) data[0] = '"';
      *sent += n;
      if (*sent == size) data[n - 1] = '"';
      if (!sink.write(data.data(), n)) return false;
      if (*sent == size) sink.done();
      return true;
    });
  } else if (f.mode == "picture") {
    res.set_content(DeclaredSizePicture(f.format, f.width, f.height), "image/" + f.format);
  } else if (f.mode == "drop") {
    res.set_content_provider(4096, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
  }
}

}  // namespace

void SimContext::Record(int64_t seq, const std::string& endpoint, std::string eventJson) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(Event{seq, endpoint, std::move(eventJson)});
}

std::string SimContext::EventsJson(const std::string& endpoint, int64_t since) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out = "[";
  bool first = true;
  for (const Event& e : events_) {
    if (e.seq <= since) continue;
    if (!endpoint.empty() && endpoint != e.endpoint) continue;
    if (!first) out += ",";
    out += e.json;
    first = false;
  }
  return out + "]";
}

void SimContext::ClearEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
  arrivals_.clear();
}

void SimContext::Arrive(const std::string& endpoint, const httplib::Request& req) {
  rapidjson::StringBuffer sb;
  JsonWriter w(sb);
  std::lock_guard<std::mutex> lock(mutex_);
  w.StartObject();
  w.Key("arrival");
  w.Int64(++arrivalSeq_);
  w.Key("endpoint");
  Str(w, endpoint);
  w.Key("method");
  Str(w, req.method);
  w.Key("target");
  Str(w, SafeText(req.target));
  w.EndObject();
  arrivals_.push_back(Event{arrivalSeq_, endpoint, sb.GetString()});
}

std::string SimContext::ArrivalsJson(const std::string& endpoint) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out = "[";
  for (const Event& a : arrivals_) {
    if (!endpoint.empty() && endpoint != a.endpoint) continue;
    if (out.size() > 1) out += ",";
    out += a.json;
  }
  return out + "]";
}

void SimContext::SetFault(const std::string& endpoint, const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[endpoint] = fault;
}

void SimContext::RemoveFault(const std::string& endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(endpoint);
}

void SimContext::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  allowances_.clear();
}

std::optional<Fault> SimContext::TakeFault(const std::string& endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(endpoint);
  if (it == faults_.end()) return std::nullopt;
  Fault f = it->second;
  if (it->second.count > 0 && --it->second.count == 0) faults_.erase(it);
  return f;
}

void SimContext::AllowOnce(const std::string& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  allowances_.insert(target);
}

bool SimContext::ConsumeAllowance(const std::string& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = allowances_.find(target);
  if (it == allowances_.end()) return false;
  allowances_.erase(it);
  return true;
}

void SimContext::SetConfig(const std::string& key, const std::string& value) {
  if (key.find("password") != std::string::npos) RecordSecret(key, value);
  std::lock_guard<std::mutex> lock(mutex_);
  if (value.empty()) config_.erase(key);
  else config_[key] = value;
}

std::string SimContext::Config(const std::string& key, const std::string& fallback) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = config_.find(key);
  return it == config_.end() ? fallback : it->second;
}

void SimContext::AddUser(const User& user) {
  RecordSecret("password", user.password);
  RecordSecret("im_password", user.imPassword);
  std::lock_guard<std::mutex> lock(mutex_);
  for (User& u : users_) {
    if (u.name == user.name) {
      u = user;
      return;
    }
  }
  users_.push_back(user);
}

std::optional<User> SimContext::FindUser(const std::string& nameOrPhone, bool byPhone) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const User& u : users_) {
    if ((byPhone ? u.phone : u.name) == nameOrPhone && !nameOrPhone.empty()) return u;
  }
  return std::nullopt;
}

std::optional<User> SimContext::FindUserByUid(int uid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const User& u : users_) {
    if (u.uid == uid) return u;
  }
  return std::nullopt;
}

std::vector<User> SimContext::Users() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return users_;
}

std::string SimContext::NewSession(int uid) {
  std::string token = RandomToken(24);
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_[token] = uid;
  return token;
}

std::optional<User> SimContext::SessionUser(const httplib::Request& req) const {
  std::string token = RequestCookie(req, "SIMSESSION");
  int uid = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(token);
    if (token.empty() || it == sessions_.end()) return std::nullopt;
    uid = it->second;
  }
  return FindUserByUid(uid);
}

std::string SimContext::RandomToken(size_t length) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 2);
  std::string out;
  for (size_t i = 0; i < length; ++i) out += alphabet[pick(rng)];
  return out;
}

std::string SimContext::RequestCookie(const httplib::Request& req, const std::string& name) {
  size_t count = req.get_header_value_count("Cookie");
  for (size_t i = 0; i < count; ++i) {
    std::string header = req.get_header_value("Cookie", i);
    size_t pos = 0;
    while (pos < header.size()) {
      size_t end = header.find(';', pos);
      if (end == std::string::npos) end = header.size();
      std::string item = header.substr(pos, end - pos);
      pos = end + 1;
      size_t b = item.find_first_not_of(' ');
      if (b == std::string::npos) continue;
      item.erase(0, b);
      size_t eq = item.find('=');
      if (eq != std::string::npos && item.substr(0, eq) == name) return item.substr(eq + 1);
    }
  }
  return "";
}

void SimContext::Note(const std::string& key, const std::string& value) {
  if (t_notes) (*t_notes)[key] = value;
}

void SimContext::RecordSecret(const std::string& kind, const std::string& value) {
  static const char* file = std::getenv("TAVRO_SECRETS_FILE");
  if (!file || !*file || value.empty()) return;
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::ofstream(file, std::ios::app) << kind << '\t' << value << '\n';
}

void Router::Get(const std::string& path, Handler handler, bool regex) {
  Add("GET", path, std::move(handler), regex, false);
}

void Router::Post(const std::string& path, Handler handler, bool regex) {
  Add("POST", path, std::move(handler), regex, false);
}

void Router::Control(const std::string& method, const std::string& path, Handler handler) {
  Add(method, path, std::move(handler), false, true);
}

void Router::Add(const std::string& method, const std::string& path, Handler handler, bool regex, bool control) {
  std::string pattern = regex ? path : EscapeRegex(path);
  SimContext* ctx = &ctx_;
  httplib::Server::Handler wrapped = [ctx, path, handler, control](const httplib::Request& req,
                                                                   httplib::Response& res) {
    if (control) {
      handler(req, res);
      return;
    }
    ctx->Arrive(path, req);
    std::map<std::string, std::string> notes;
    t_notes = &notes;
    std::string faultName;
    std::optional<Fault> fault;
    if (!ctx->ConsumeAllowance(req.target)) fault = ctx->TakeFault(path);
    bool handled = false;
    if (fault) {
      faultName = fault->mode;
      if (fault->delayMs > 0 && fault->mode != "trickle")
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
      if (fault->mode != "delay") {
        ApplyFault(*ctx, *fault, req, res);
        handled = true;
      }
    }
    if (!handled) handler(req, res);
    t_notes = nullptr;
    int64_t seq = ctx->NextSeq();
    ctx->Record(seq, path, EventJson(seq, path, req, faultName, notes, res.status == -1 ? 200 : res.status));
  };
  for (httplib::Server* s : servers_) {
    if (method == "GET") s->Get(pattern, wrapped);
    else if (method == "POST") s->Post(pattern, wrapped);
    else if (method == "PUT") s->Put(pattern, wrapped);
    else if (method == "DELETE") s->Delete(pattern, wrapped);
  }
}

}  // namespace sim
