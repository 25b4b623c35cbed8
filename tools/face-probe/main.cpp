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
// 4 no face models. Command-line conventions: tools/cli/ToolCli.h (the per-frame lines are columns
// in one form for every locale; the help and the messages follow the locale).
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "cli/ToolCli.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/Strings.h"
#include "face/CDynamicLiveDetect.h"
#include "face/CFasterMtcnn.h"
#include "platform/devices/CameraCapture.h"

namespace {

constexpr toolcli::Bilingual kHelp = {
    "Usage: %s [--frames N] [--json] [--models DIR] CAMERA_INDEX | FILE\n"
    "Checks whether a camera (or a recording) is good enough for the exam client's face check: opens\n"
    "it as the client does, mirrors each frame as the client shows it and runs the client's face\n"
    "detector and blink test on it.\n"
    "\n"
    "  CAMERA_INDEX   position in the list of capture devices (0 = the first camera)\n"
    "  FILE           a video file or a picture sequence (\"frame_%04d.png\")\n"
    "  --frames N     read at most N frames (default: 100 from a camera, all of a file)\n"
    "  --json         one JSON document instead of the lines\n"
    "  --models DIR   the face models (default: models/ beside this program)\n"
    "  --help         this help\n"
    "  --version      the version\n"
    "\n"
    "One line per frame:\n"
    "  frame N: faces (X,Y WxH) ..., check yes|no, A a, B b[, blink]\n"
    "  faces   every face found: top-left corner X,Y and size WxH in pixels of the mirrored picture\n"
    "          (\"none\": no face)\n"
    "  check   whether the face check holds: exactly one face, its top-left corner within\n"
    "          x 200-299 and y 100-199\n"
    "  A, B    how open the left and the right eye are, 0 to 10 (above 6 open, below 4 closed;\n"
    "          \"-\": no face measured)\n"
    "  blink   the blink test saw a blink up to this frame (the candidate is live)\n"
    "The last line counts the frames read, those in which the face check held, and says whether a\n"
    "blink was seen.\n"
    "\n"
    "Exit status: 0 done, 2 wrong command line, 3 the camera or file cannot be opened, 4 no face\n"
    "models.\n",
    "用法: %s [--frames N] [--json] [--models 文件夹] 摄像头序号 | 文件\n"
    "检查摄像头(或一段录像)能否通过考试客户端的人脸检测: 按客户端的方式打开它, 像客户端显示时\n"
    "那样镜像每一帧, 并用客户端的人脸检测和眨眼检测处理它。\n"
    "\n"
    "  摄像头序号      采集设备列表中的位置(0 = 第一个摄像头)\n"
    "  文件            视频文件或图片序列(\"frame_%04d.png\")\n"
    "  --frames N      最多读 N 帧(默认: 摄像头 100 帧, 文件全部)\n"
    "  --json          输出一个 JSON 文档, 代替逐行输出\n"
    "  --models 文件夹 人脸模型(默认: 本程序旁的 models/)\n"
    "  --help          显示本帮助\n"
    "  --version       显示版本\n"
    "\n"
    "每帧一行:\n"
    "  frame N: faces (X,Y WxH) ..., check yes|no, A a, B b[, blink]\n"
    "  faces   找到的每张人脸: 镜像画面中左上角 X,Y 和大小 WxH(像素)(\"none\": 没有人脸)\n"
    "  check   人脸检测是否通过: 恰好一张人脸, 其左上角在 x 200-299、y 100-199 之内\n"
    "  A, B    左眼和右眼睁开的程度, 0 到 10(大于 6 睁开, 小于 4 闭上; \"-\": 未测到人脸)\n"
    "  blink   到这一帧为止眨眼检测看到了眨眼(考生是真人)\n"
    "最后一行: 读到的帧数、人脸检测通过的帧数, 以及是否看到眨眼。\n"
    "\n"
    "退出状态: 0 完成, 2 命令行有误, 3 无法打开摄像头或文件, 4 没有人脸模型。\n"};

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
  if (auto done = toolcli::Start(argc, argv, kHelp)) return *done;
  int frames = -1;
  bool json = false;
  std::string models = common::WideToAnsi(common::GetExeDir()) + "models/";
  std::string source;
  toolcli::Args args(argc, argv);
  while (args.Next()) {
    long long n = 0;
    if (args.Is("--frames")) {
      if (!args.Number(1, 1 << 30, &n)) return toolcli::kUsage;
      frames = static_cast<int>(n);
    } else if (args.Is("--json")) {
      if (!args.Flag()) return toolcli::kUsage;
      json = true;
    } else if (args.Is("--models")) {
      if (!args.Value(&models)) return toolcli::kUsage;
      const std::string problem = toolcli::FolderProblem(models);
      if (!problem.empty()) return toolcli::Fail(4, problem);
      if (models.back() != '/') models += '/';
    } else if (args.Operand() && source.empty()) {
      source = args.Current();
    } else {
      return args.Unknown();
    }
  }
  if (source.empty())
    return toolcli::UsageError(toolcli::Text("name a camera index or a file", "请给出摄像头序号或文件"));

  CFasterMtcnn detector(models);
  CDynamicLiveDetect live(models);
  if (!detector.HasHandle() || !live.HasHandle())
    return toolcli::Fail(4,
                         toolcli::Format(toolcli::Text("no face models in %s", "%s 中没有人脸模型"), models.c_str()));

  std::unique_ptr<SourceSetting> setting;
  int openValue = 0;
  if (IsIndex(source)) {
    openValue = std::atoi(source.c_str());
  } else {
    if (!std::filesystem::exists(source) && source.find('%') == std::string::npos)
      return toolcli::Fail(3, toolcli::Format(toolcli::Text("no such file: %s", "没有这个文件: %s"), source.c_str()));
    setting = std::make_unique<SourceSetting>(source);
  }
  devices::CameraCapture capture;
  if (!capture.Open(openValue))
    return toolcli::Fail(3, toolcli::Format(toolcli::Text("cannot open %s", "无法打开 %s"), source.c_str()));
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
        boxes += common::FormatNarrow("%s{\"x\":%.0f,\"y\":%.0f,\"width\":%.0f,\"height\":%.0f}",
                                      boxes.empty() ? "" : ",", f.x, f.y, f.width, f.height);
      } else {
        boxes += common::FormatNarrow("%s(%.0f,%.0f %.0fx%.0f)", boxes.empty() ? "" : " ", f.x, f.y, f.width, f.height);
      }
    }
    if (json) {
      std::printf("%s{\"frame\":%d,\"faces\":[%s],\"checkFace\":%s,\"a\":%s,\"b\":%s,\"blink\":%s}", count ? "," : "",
                  count, boxes.c_str(), placed ? "true" : "false",
                  measured ? common::FormatNarrow("%.2f", record.measures[0]).c_str() : "null",
                  measured ? common::FormatNarrow("%.2f", record.measures[1]).c_str() : "null",
                  blink ? "true" : "false");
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
    std::printf(
        toolcli::Text("%d frames, face check held in %d; liveness: %s\n", "共 %d 帧, 人脸检测通过 %d 帧; 活体: %s\n"),
        count, checked,
        seen ? toolcli::Text("blink seen (live)", "看到眨眼(真人)")
             : toolcli::Text("no blink seen (not live)", "未看到眨眼(非真人)"));
  }
  return 0;
}
