/*
 * Gives the face controller tests one shared environment and a delegate that records its
 * callbacks. Building the environment fills a temporary folder with models and settings, starts
 * the simulated server and, if that runs, logs a student in; tests then choose a camera source or
 * build a fake device tree. The delegate turns each callback into a line of text under a lock, so
 * a test thread can wait for lines that another thread adds.
 */
#include "FaceControllerKit.h"

#include <stdlib.h>

#include <filesystem>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "net/Records.h"
#include "net/ServicesApi.h"
#include "support/camera/CameraClips.h"

namespace facetest {

FaceEnv::FaceEnv() {
  ::setenv("TAVRO_COMMON_APPDATA", (dir.path() + "appdata/").c_str(), 1);
  // The face wrappers' models, beside the installation's executable as the install puts them.
  const std::filesystem::path models = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "models";
  std::error_code ignored;
  // Through the error code overload a failed copy doesn't throw, so construction goes on without
  // the models.
  std::filesystem::copy(models, dir.path() + "models", std::filesystem::copy_options::recursive, ignored);
  common::SetExeDirForTesting(dir.wpath());
  testsupport::SimFixture::Options options;
  options.installDir = dir.path();
  sim = std::make_unique<testsupport::SimFixture>(options);
  // Read once, before a camera section is added, so that every later source starts from the same
  // text.
  baseSettings = testsupport::ReadFile(dir.File("settings.ini"));
  common::Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
  if (!sim->Running()) return;
  net::LoginUserRecord user;
  net::VerifyRequest verify;
  std::wstring error;
  loggedIn = net::CServicesApi::Instance().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error) &&
             !verify.needVerify;
}

void FaceEnv::UseCameraSource(const std::string& source, const std::string& cameraLines) {
  // Rewrites the whole file from the base text, so a second call replaces the earlier camera
  // section instead of adding another.
  testsupport::WriteFile(dir.File("settings.ini"), baseSettings + "\n[camera]\nsource=" + source + "\n" + cameraLines);
  common::Settings::Instance().LoadFrom(dir.wpath() + L"settings.ini");
}

std::string FaceEnv::CameraTree(int cameras) {
  // The counter gives each call its own root: devices1/, then devices2/, so trees never mix.
  static int trees = 0;
  const std::string root = dir.path() + "devices" + std::to_string(++trees) + "/";
  std::filesystem::create_directories(root + "run/udev/data");
  for (int n = 0; n < cameras; ++n) {
    // Only even numbers are used: two cameras become video0 and video2, with device numbers 81:0
    // and 81:2.
    const std::string entry = root + "sys/class/video4linux/video" + std::to_string(2 * n) + "/";
    std::filesystem::create_directories(entry);
    testsupport::WriteFile(entry + "name", "Camera " + std::to_string(n + 1) + "\n");
    testsupport::WriteFile(entry + "dev", "81:" + std::to_string(2 * n) + "\n");
    testsupport::WriteFile(root + "run/udev/data/c81:" + std::to_string(2 * n), "E:ID_V4L_CAPABILITIES=:capture:\n");
  }
  return root;
}

std::string FaceEnv::Log(const wchar_t* file) const {
  return common::AnsiToUtf8(testsupport::ReadFile(common::NativePath(common::LogFilePath(file))));
}

FaceEnv& Env() {
  // Built at the first call and then shared by the whole process, so settings changed by one test
  // stay for the next.
  static FaceEnv env;
  return env;
}

std::string NumberedClip(const std::string& name, int count) {
  const std::string path = Env().dir.File(name);
  // An existing file is reused by name alone, whatever its count, so clips of different lengths
  // need different names.
  if (!std::filesystem::exists(path)) {
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i) frames.push_back(testsupport::NumberedFrame(i));
    testsupport::WriteClip(path, frames, 25.0);
  }
  return path;
}

void RecordingDelegate::OnCameraList(const std::vector<std::string>& names) {
  std::string line = "OnCameraList";
  for (const std::string& n : names) line += " [" + n + "]";
  Add(line);
}
void RecordingDelegate::OnCameraSelected(bool ok, const std::wstring& error) {
  // The flag is written as 1 or 0, so the prefix "OnCameraSelected 1" picks out the successes.
  Add("OnCameraSelected " + std::to_string(ok) + " " + common::WideToUtf8(error));
}
void RecordingDelegate::OnCollectMessage(const std::wstring& path) {
  Add("OnCollectMessage " + common::WideToUtf8(path));
}
void RecordingDelegate::OnMonitorImage(const std::wstring& path) { Add("OnMonitorImage " + common::WideToUtf8(path)); }

void RecordingDelegate::Add(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(line));
  changed_.notify_all();
}

std::vector<std::string> RecordingDelegate::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<std::string> RecordingDelegate::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  // Walks a copy, so the lock isn't held while filtering.
  for (const std::string& c : Calls()) {
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

bool RecordingDelegate::WaitFor(const std::string& prefix, size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Lines recorded before the wait count too; call Clear first to wait for new ones. Returns false
  // if the limit passes with fewer than count matches.
  return changed_.wait_for(lock, limit, [&] {
    size_t n = 0;
    for (const std::string& c : calls_) n += c.rfind(prefix, 0) == 0;
    return n >= count;
  });
}

void RecordingDelegate::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

}  // namespace facetest
