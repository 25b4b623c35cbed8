// Paired file measures for the benchmark table: a 1920 x 1080 screenshot to a JPEG file on disk
// (the program's bitmap writer and converter) against `cjpeg -quality 50 -baseline` of the same
// pixels, and a 2 MB upload to the simulated cloud store (the program's upload call) against
// `curl -F` to the same address. The references run as the processes a user would start, so
// their figures include the process start (printed separately as "process start").
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "PairedRuns.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "face/JpegConversion.h"
#include "face/ScreenBitmap.h"
#include "net/CurlInterface.h"
#include "net/Records.h"
#include "net/ServicesApi.h"
#include "platform/desktop/Desktop.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

// Wall time of one child process in ms, -1 when it could not start or did not exit with 0.
double RunMs(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = bench::MillisSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// A desktop-like picture: a gradient background, flat window areas with title bars, and lines of
// "text" (short dark runs on light ground), as a screenshot of an exam page has.
desktop::ScreenImage ScreenPicture() {
  desktop::ScreenImage image;
  image.width = 1920;
  image.height = 1080;
  image.bgrx.resize(size_t{1920} * 1080 * 4);
  std::mt19937 rng(42);
  auto px = [&](int x, int y) { return image.bgrx.data() + (size_t{1920} * y + x) * 4; };
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      uint8_t* p = px(x, y);
      p[0] = static_cast<uint8_t>(120 + y / 9);
      p[1] = static_cast<uint8_t>(60 + x / 16);
      p[2] = static_cast<uint8_t>(40 + (x + y) / 24);
      p[3] = 0;
    }
  for (int w = 0; w < 4; ++w) {
    const int x0 = 100 + w * 420, y0 = 80 + w * 150, x1 = std::min(1900, x0 + 900), y1 = std::min(1060, y0 + 600);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        uint8_t* p = px(x, y);
        const bool bar = y < y0 + 32;
        p[0] = bar ? 200 : 250;
        p[1] = bar ? 120 : 250;
        p[2] = bar ? 40 : 250;
      }
    for (int line = y0 + 50; line + 12 < y1; line += 22)
      for (int x = x0 + 20; x < x1 - 20;) {
        const int word = 10 + static_cast<int>(rng() % 60);
        for (int xx = x; xx < std::min(x + word, x1 - 20); ++xx)
          for (int y = line; y < line + 12; ++y)
            if (rng() % 3 == 0) {
              uint8_t* p = px(xx, y);
              p[0] = p[1] = p[2] = 30;
            }
        x += word + 8;
      }
  }
  return image;
}

void JpegRows(const std::string& dir) {
  const desktop::ScreenImage picture = ScreenPicture();
  const std::string source = dir + "source.bmp";
  if (!face::WriteScreenBitmap(common::Utf8ToWide(source), picture)) {
    std::printf("FAIL\tscreenshot to JPEG\tthe bitmap cannot be written\n");
    return;
  }
  const int rounds = bench::Rounds(9);
  const std::string out = dir + "cjpeg.jpg";
  auto cjpeg = [&] { return RunMs({"cjpeg", "-quality", "50", "-baseline", "-outfile", out, source}); };
  // cjpeg reads pixels from a file too: for the whole step its reference writes them as the plainest
  // uncompressed file it reads (binary PPM, one fwrite of RGB rows) and then encodes it.
  const std::string ppm = dir + "shot.ppm";
  auto ppmAndCjpeg = [&] {
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> rgb(size_t{1920} * 1080 * 3);
    for (size_t i = 0, n = size_t{1920} * 1080; i < n; ++i) {
      rgb[3 * i] = picture.bgrx[4 * i + 2];
      rgb[3 * i + 1] = picture.bgrx[4 * i + 1];
      rgb[3 * i + 2] = picture.bgrx[4 * i];
    }
    FILE* f = std::fopen(ppm.c_str(), "wb");
    if (!f) return -1.0;
    std::fprintf(f, "P6\n1920 1080\n255\n");
    const bool ok = std::fwrite(rgb.data(), rgb.size(), 1, f) == 1;
    if (std::fclose(f) != 0 || !ok) return -1.0;
    if (RunMs({"cjpeg", "-quality", "50", "-baseline", "-outfile", out, ppm}) < 0) return -1.0;
    return bench::MillisSince(start);
  };
  const std::string shot = dir + "shot.bmp";
  auto wholeStep = [&] {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!face::WriteScreenBitmap(common::Utf8ToWide(shot), picture) ||
        !face::ConvertBitmapToJpeg(common::Utf8ToWide(shot), &error))
      return -1.0;
    return bench::MillisSince(start);
  };
  bench::PrintPaired("1920x1080 screenshot pixels -> JPEG file", bench::RunPaired(rounds, wholeStep, ppmAndCjpeg), "ms",
                     "1.1",
                     "client: pixels -> bitmap file -> JPEG file (WriteScreenBitmap + ConvertBitmapToJpeg); "
                     "reference: the same pixels -> PPM file -> cjpeg -quality 50 -baseline, process included");
  auto convertOnly = [&] {
    std::error_code ec;
    std::filesystem::copy_file(source, shot, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return -1.0;
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!face::ConvertBitmapToJpeg(common::Utf8ToWide(shot), &error)) return -1.0;
    return bench::MillisSince(start);
  };
  bench::PrintPaired("1920x1080 bitmap file -> JPEG file", bench::RunPaired(rounds, convertOnly, cjpeg), "ms", "1.1",
                     "client: ConvertBitmapToJpeg alone; reference: cjpeg -quality 50 -baseline of the same bitmap "
                     "file, process included");
  const std::string tiny = dir + "tiny.bmp";
  desktop::ScreenImage one{1, 1, std::vector<uint8_t>(4, 0), 32};
  face::WriteScreenBitmap(common::Utf8ToWide(tiny), one);
  std::vector<double> starts;
  for (int i = 0; i < rounds; ++i)
    starts.push_back(RunMs({"cjpeg", "-quality", "50", "-baseline", "-outfile", dir + "tiny.jpg", tiny}));
  bench::PrintRow("cjpeg process start (1x1 picture)", bench::Median(starts), -1, "ms", "-",
                  "part of the cjpeg figures above");
}

void UploadRow(const std::string& dir) {
  testsupport::SimFixture::Options options;
  options.installDir = dir;
  ::setenv("TAVRO_COMMON_APPDATA", (dir + "appdata/").c_str(), 1);
  common::SetExeDirForTesting(common::Utf8ToWide(dir));
  testsupport::SimFixture sim(options);
  if (!sim.Running()) {
    std::printf("FAIL\t2 MB upload\tsimulator: %s\n", sim.Error().c_str());
    return;
  }
  common::Settings::Instance().LoadFrom(common::Utf8ToWide(dir + "settings.ini"));
  net::InitCurlGlobal();
  net::LoginUserRecord user;
  net::VerifyRequest verify;
  std::wstring error;
  std::string token;
  if (!net::CServicesApi::Instance().AccountLogin(L"student1", L"Passw0rd!", L"", false, user, verify, error) ||
      !net::CServicesApi::Instance().GetCloudToken(user.userId, token, error)) {
    std::printf("FAIL\t2 MB upload\tno cloud token: %s\n", common::WideToUtf8(error).c_str());
    return;
  }
  const std::string file = dir + "upload.jpg";
  std::string data(2 << 20, '\0');
  std::mt19937 rng(3);
  for (char& c : data) c = static_cast<char>(rng());
  testsupport::WriteFile(file, data);
  const std::string url = sim.HttpsBase() + "/upload?uploadtype=examkeeper&_token=" + token;
  const std::string answer = dir + "curl-answer.json";
  auto client = [&] {
    const auto start = std::chrono::steady_clock::now();
    std::string objectId;
    std::wstring e;
    if (!net::CServicesApi::Instance().UploadFaceImageInfo(user.userId, token, file, objectId, e)) return -1.0;
    return bench::MillisSince(start);
  };
  auto curl = [&] {
    const double ms = RunMs({"curl", "-s", "-o", answer, "--cacert", sim.CaFile(), "-F", "file=@" + file, "-F",
                             "puid=" + std::to_string(user.userId), url});
    return testsupport::ReadFile(answer).find("\"objectId\"") == std::string::npos ? -1.0 : ms;
  };
  const int rounds = bench::Rounds(9);
  bench::PrintPaired("2 MB upload to the cloud store", bench::RunPaired(rounds, client, curl), "ms", "1.1",
                     "client: UploadFaceImageInfo (HTTPS, multipart file + puid); reference: curl -F file=@ -F puid= "
                     "to the same address, process included");
  std::vector<double> starts;
  for (int i = 0; i < rounds; ++i) starts.push_back(RunMs({"curl", "-s", "--version"}));
  bench::PrintRow("curl process start (--version)", bench::Median(starts), -1, "ms", "-",
                  "part of the curl figure above");
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  JpegRows(dir.path());
  UploadRow(dir.path());
  return 0;
}
