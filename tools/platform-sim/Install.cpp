// The demo installation: settings.ini and the conf_ini/ address files pointing at this simulator.
#include <sys/stat.h>

#include <fstream>

#include "Routes.h"

namespace sim {
namespace {

bool MakeParents(const std::string& path) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string dir = path.substr(0, pos);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 && ::mkdir(dir.c_str(), 0755) != 0) return false;
  }
  return true;
}

}  // namespace

void InstallWriter::SetSetting(const std::string& section, const std::string& key, const std::string& value) {
  settings_[section][key] = value;
}

void InstallWriter::AddFile(const std::string& relativePath, const std::string& content) {
  files_[relativePath] = content;
}

void InstallWriter::AddAddressFile(const std::string& fileName, const std::string& base, const std::string& path) {
  // base "http://127.0.0.1:1234" -> Host "http://127.0.0.1", Port "1234"
  std::string host = base, port;
  size_t colon = base.rfind(':');
  if (colon != std::string::npos && colon > base.find("://") + 2) {
    host = base.substr(0, colon);
    port = base.substr(colon + 1);
  }
  AddFile("conf_ini/" + fileName,
          "[URL]\r\nHost=" + host + "\r\n[PORT]\r\nPort=" + port + "\r\n[PATH]\r\nPath=" + path + "\r\n");
}

bool InstallWriter::WriteTo(const std::string& dirIn, std::string* error) const {
  std::string dir = dirIn;
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::string ini;
  for (const auto& [section, values] : settings_) {
    ini += "[" + section + "]\n";
    for (const auto& [k, v] : values) ini += k + "=" + v + "\n";
    ini += "\n";
  }
  std::map<std::string, std::string> all = files_;
  all["settings.ini"] = ini;
  for (const auto& [rel, content] : all) {
    std::string path = dir + rel;
    std::ofstream out;
    if (MakeParents(path)) out.open(path, std::ios::binary | std::ios::trunc);
    if (!out) {
      if (error) *error = "cannot write " + path;
      return false;
    }
    out << content;
  }
  return true;
}

void ContributeNetInstall(InstallWriter& install, const SimContext& ctx) {
  std::string https = ctx.httpsBase.empty() ? ctx.httpBase : ctx.httpsBase;
  install.SetSetting("services", "qr_server", ctx.httpBase);
  install.SetSetting("services", "sso_server", ctx.httpBase);
  install.SetSetting("services", "login_api_http", ctx.httpBase);
  install.SetSetting("services", "login_api_https", https);
  install.SetSetting("services", "cloud_server", https);
  install.SetSetting("services", "exam_site", ctx.httpBase);
  install.SetSetting("services", "enc_key", ctx.encKey);
  install.SetSetting("net", "ca_bundle", ctx.caFile);
  // The version answer decides what the updater downloads, and a crash report carries a picture
  // of the exam: both over https when this simulator has it.
  install.SetSetting("update", "server", https);
  install.SetSetting("crash", "url", https + "/crash/upload");
  install.AddAddressFile("LoginURL.ini", ctx.httpBase, std::string(kAccountLoginPath) + "?");
  install.AddAddressFile("LoginByPhoneURL.ini", ctx.httpBase, std::string(kPhoneLoginPath) + "?");
  install.AddAddressFile("ThirdLoginURL.ini", ctx.httpBase, std::string(kUnitLoginPath) + "?");
  // The main address is the site itself: the exam window appends "/exam/test/examcode".
  install.AddAddressFile("MainWebURL.ini", ctx.httpBase, "");
  // The IM server the proctor console uses (im.* config), when one was given: the client's IM
  // login then goes to the same server.
  if (!ctx.Config("im.port").empty()) {
    install.SetSetting("im", "host", ctx.Config("im.host", "127.0.0.1"));
    install.SetSetting("im", "port", ctx.Config("im.port"));
    install.SetSetting("im", "domain", ctx.Config("im.domain", "localhost"));
    install.SetSetting("im", "require_tls", ctx.Config("im.require_tls", "1"));
    if (!ctx.Config("im.ca_file").empty()) install.SetSetting("im", "ca_file", ctx.Config("im.ca_file"));
  }
}

}  // namespace sim
