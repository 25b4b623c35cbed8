// face-probe: is this camera (or recording) good enough for the exam's face check?
//
//   face-probe [--frames N] [--json] [--models DIR] CAMERA_INDEX | FILE
//
// Opens the camera the way the program does (camera index = position in the list of capture
// devices; a file or "frame_%04d.png" sequence through the [camera] source path), mirrors every
// frame as the program's camera thread does, and prints per frame the face boxes (top-left x, y,
// width, height), whether the face check holds (exactly one face with its box top-left in
// [200, 300) x [100, 200)) and the eye measures A/B (0..10, above 6 open, below 4 closed; "-" when
// no face was measured), and at the end whether a blink was seen (the liveness verdict).
// --json prints one JSON document instead. Exit codes: 0 done, 2 usage, 3 cannot open the source,
// 4 no face models.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "face/CDynamicLiveDetect.h"
#include "face/CFasterMtcnn.h"
#include "platform/devices/CameraCapture.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: face-probe [--frames N] [--json] [--models DIR] CAMERA_INDEX | FILE\n");
  return 2;
}

bool IsIndex(const std::string& s) {
  return !s.empty() && s.size() <= 2 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += common::FormatNarrow("\\u%04x", c);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A file source goes through the program's [camera] source setting: a settings file of the
// probe's own, removed again when the probe ends.
class SourceSetting {
 public:
  explicit SourceSetting(const std::string& file) {
    std::string pattern = common::NativePath(common::GetTempDir()) + "face-probe-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    const std::string ini = dir_ + "/settings.ini";
    std::ofstream(ini) << "[camera]\nsource=" << std::filesystem::absolute(file).string() << "\n";
    common::Settings::Instance().LoadFrom(common::Utf8ToWide(ini));
  }
  ~SourceSetting() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

 private:
  std::string dir_;
};

}  // namespace

int main(int argc, char** argv) {
  int frames = -1;
  bool json = false;
  std::string models = common::WideToAnsi(common::GetExeDir()) + "models/";
  std::string source;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
      if (frames <= 0) return Usage();
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--models" && i + 1 < argc) {
      models = argv[++i];
      if (models.back() != '/') models += '/';
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (source.empty()) {
      source = arg;
    } else {
      return Usage();
    }
  }
  if (source.empty()) return Usage();

  CFasterMtcnn detector(models);
  CDynamicLiveDetect live(models);
  if (!detector.HasHandle() || !live.HasHandle()) {
    std::fprintf(stderr, "face-probe: no face models in %s\n", models.c_str());
    return 4;
  }

  std::unique_ptr<SourceSetting> setting;
  int openValue = 0;
  if (IsIndex(source)) {
    openValue = std::atoi(source.c_str());
  } else {
    if (!std::filesystem::exists(source) && source.find('%') == std::string::npos) {
      std::fprintf(stderr, "face-probe: no such file: %s\n", source.c_str());
      return 3;
    }
    setting = std::make_unique<SourceSetting>(source);
  }
  devices::CameraCapture capture;
  if (!capture.Open(openValue)) {
    std::fprintf(stderr, "face-probe: cannot open %s\n", source.c_str());
    return 3;
  }
  if (frames < 0) frames = setting ? 1 << 30 : 100;  // a camera: 100 frames unless told

  if (json) std::printf("{\"source\":%s,\"frames\":[", JsonString(source).c_str());
  bool seen = false;
  int count = 0;
  int checked = 0;
  cv::Mat frame;
  while (count < frames && capture.Read(frame) && !frame.empty()) {
    cv::Mat mirrored;
    cv::flip(frame, mirrored, 1);
    cv::Mat grey;
    if (mirrored.channels() == 1) {
      grey = mirrored;
    } else {
      cv::cvtColor(mirrored, grey, cv::COLOR_BGR2GRAY);
    }
    if (!grey.isContinuous()) grey = grey.clone();
    std::vector<vision::FaceInfo> faces;
    const bool placed = detector.CheckFace(grey.data, grey.cols, grey.rows, &faces);
    const bool measured = live.CheckAll(grey.data, grey.cols, grey.rows);
    const vision::LiveRecord record = measured ? live.Records().back() : CDynamicLiveDetect::EmptyRecord();
    const bool blink = live.EvaluateLiveAction();
    seen = seen || blink;
    if (placed) ++checked;
    std::string boxes;
    for (const vision::FaceInfo& f : faces) {
      if (json) {
        boxes += common::FormatNarrow("%s{\"x\":%.0f,\"y\":%.0f,\"width\":%.0f,\"height\":%.0f}", boxes.empty() ? "" : ",",
                                      f.x, f.y, f.width, f.height);
      } else {
        boxes += common::FormatNarrow("%s(%.0f,%.0f %.0fx%.0f)", boxes.empty() ? "" : " ", f.x, f.y, f.width, f.height);
      }
    }
    if (json) {
      std::printf("%s{\"frame\":%d,\"faces\":[%s],\"checkFace\":%s,\"a\":%s,\"b\":%s,\"blink\":%s}", count ? "," : "",
                  count, boxes.c_str(), placed ? "true" : "false",
                  measured ? common::FormatNarrow("%.2f", record.measures[0]).c_str() : "null",
                  measured ? common::FormatNarrow("%.2f", record.measures[1]).c_str() : "null", blink ? "true" : "false");
    } else {
      std::printf("frame %d: faces %s, check %s, A %s, B %s%s\n", count, boxes.empty() ? "none" : boxes.c_str(),
                  placed ? "yes" : "no", measured ? common::FormatNarrow("%.1f", record.measures[0]).c_str() : "-",
                  measured ? common::FormatNarrow("%.1f", record.measures[1]).c_str() : "-", blink ? ", blink" : "");
    }
    ++count;
  }
  if (json) {
    std::printf("],\"framesRead\":%d,\"checkFaceFrames\":%d,\"live\":%s}\n", count, checked, seen ? "true" : "false");
  } else {
    std::printf("%d frames, face check held in %d; liveness: %s\n", count, checked,
                seen ? "blink seen (live)" : "no blink seen (not live)");
  }
  return 0;
}
