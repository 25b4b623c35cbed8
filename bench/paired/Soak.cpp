// soak-run: a long exam on the e2e harness's private desktop (Xvfb + openbox, the simulator,
// prosody, the blink clip as the camera), sampled every 10 s, for `make soak` (scripts/soak.sh).
//
//   soak-run --minutes M --out DIR [--warmup-minutes W]
//
// The exam: web login, the page's face check, face monitoring every 1 s, the automatic screen
// capture every 1.5 s, and a proctor's alert every 10 s that the candidate acknowledges. Samples:
// PSS of the program's process tree, its open descriptors and threads (main process), the
// candidate picture folder's file count and the logs' size. DIR/samples.tsv gets one line per
// sample, DIR/processes.tsv one line per process of the tree and sample (PSS by anonymous,
// file-backed and shared-memory pages); stdout the table and the verdict. Exit status 1 when, after the warm-up
// (default: the first 2 minutes, or a third of a shorter run), descriptors or threads grow, the picture folder keeps
// files between uploads, or the exam stopped (no monitoring results in the last minute).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessTree.h"
#include "support/E2eFixture.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"
#include "support/face/FaceScenes.h"

namespace {

namespace fs = std::filesystem;
using bench::PssKb;
using bench::Tree;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long StatusField(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return -1;
}

long Descriptors(pid_t pid) {
  std::error_code ec;
  long n = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
    ++n;
  return ec ? -1 : n;
}

// Files in the candidate picture folders (tempImg/ of the installation or of the account's
// application-data folder) and the bytes of every log file under the fixture's folder.
void Folders(const std::string& root, long* pictures, long* logBytes) {
  *pictures = 0;
  *logBytes = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string path = it->path().string();
    if (path.find("/tempImg/") != std::string::npos && path.find("face_collect_") == std::string::npos)
      ++*pictures;  // the monitor window's own preview pictures are not candidate pictures
    else if (path.find("/log/") != std::string::npos && it->path().extension() == ".txt")
      *logBytes += static_cast<long>(it->file_size(ec));
  }
}

// What a process of the tree is: the program itself, an engine process by its --type= (renderer,
// gpu-process, utility, zygote), else its command name.
std::string Kind(pid_t pid, pid_t main) {
  if (pid == main) return "main";
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string args((std::istreambuf_iterator<char>(in)), {});
  const size_t type = args.find("--type=");
  // (the engine rewrites its processes' command lines as one line with spaces)
  if (type != std::string::npos)
    return args.substr(type + 7, args.find_first_of(std::string(" \0", 2), type) - type - 7);
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "?" : name;
}

// kB of a process's PSS by kind of page: anonymous (heaps), file-backed (the libraries' pages,
// whose share moves as other programs on the machine map the same libraries), shared memory.
struct PssParts {
  long anon = 0, file = 0, shmem = 0;
  explicit PssParts(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    while (rollup >> key) {
      if (key == "Pss_Anon:") rollup >> anon;
      else if (key == "Pss_File:") rollup >> file;
      else if (key == "Pss_Shmem:") rollup >> shmem;
      rollup.ignore(1 << 12, '\n');
    }
  }
  long Own() const { return anon + shmem; }  // what the process's own work holds
};

struct Sample {
  int seconds = 0;
  long pssKb = 0, mainPssKb = 0, rendererPssKb = 0, ownKb = 0, mainOwnKb = 0, rendererOwnKb = 0, descriptors = 0,
       threads = 0, pictures = 0, logBytes = 0;
  size_t monitorResults = 0, snapshotResults = 0, alerts = 0;
};

std::optional<testsupport::XWindow> WindowOver(testsupport::E2eFixture& e2e, const std::string& examId) {
  std::vector<testsupport::XWindow> windows = e2e.ProgramWindows();
  if (windows.size() < 2 || windows.back().id == examId) return std::nullopt;
  return windows.back();
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 30, warmupMinutes = -1;
  std::string out = ".";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--minutes") minutes = std::atof(argv[i + 1]);
    else if (a == "--warmup-minutes") warmupMinutes = std::atof(argv[i + 1]);
    else if (a == "--out") out = argv[i + 1];
  }
  if (warmupMinutes < 0) warmupMinutes = std::min(2.0, minutes / 3);
  fs::create_directories(out);

  testsupport::TempDir work;
  testsupport::E2eOptions options;
  std::vector<cv::Mat> frames = testsupport::BlinkFrames();
  for (const cv::Mat& frame : testsupport::PhotoFrames(static_cast<int>(minutes * 60) + 120)) frames.push_back(frame);
  const std::string clip = work.File("camera.avi");
  if (!testsupport::WriteClip(clip, frames, 25.0)) return std::printf("soak: cannot write the camera clip\n"), 2;
  options.settings = {{"camera", "source", clip},
                      {"camera", "devices_root", testsupport::WriteOneCameraTree(work.path() + "devices/")},
                      {"camera", "open_pause_ms", "0"}};
  testsupport::E2eFixture e2e(options);
  if (!e2e.ok()) return std::printf("soak: desktop: %s\n", e2e.error().c_str()), 2;
  e2e.PageLogin();
  if (!e2e.StartProgram()) return std::printf("soak: %s\n", e2e.error().c_str()), 2;
  auto fail = [&](const std::string& step) {
    std::printf("soak: %s did not come: %s\n", step.c_str(), e2e.LastWait().c_str());
    return 2;
  };
  if (!e2e.WaitPageResult("loaded", "main", 60s)) return fail("the exam page");
  if (!e2e.WaitUntil(
          "the IM login", [&] { return !e2e.ImSession().empty(); }, 30s))
    return fail("the IM login");
  e2e.PagePress("main", "OpenFaceCheck");
  if (!e2e.WaitPageResult("callback", "CLIENT_FACE_RECOGNITION_BLINK", 90s)) return fail("the face check");
  const std::string monitor = R"({"enable":1,"internalTime":1000,"funconfig":{"soak":"monitor"}})";
  const std::string capture = R"({"enable":1,"internalTime":1500,"funconfig":{"soak":"capture"}})";
  e2e.PagePress("main", "OpenFaceMonitor", &monitor);
  if (!e2e.WaitPageResult("callback", "CLIENT_FACE_COLLECTION", 30s)) return fail("monitoring");
  e2e.PagePress("main", "ScreenAndCapture", &capture);
  if (!e2e.WaitPageResult("callback", "CLIENT_SNAP_SHOT", 30s)) return fail("the screen capture");
  std::string examId;
  for (const auto& w : e2e.ProgramWindows())
    if (w.viewable && w.x == 0 && w.y == 0 && w.width >= 1280) examId = w.id;

  const pid_t pid = e2e.ProgramPid();
  const std::string root = fs::path(e2e.InstallDir()).parent_path().parent_path().string();
  std::vector<Sample> samples;
  std::ofstream tsv(out + "/samples.tsv");
  // Each process of the tree apart, to tell the program's own growth from the engine's.
  std::ofstream perProcess(out + "/processes.tsv");
  perProcess << "seconds\tpid\tkind\tpss_kb\tanon_kb\tfile_kb\tshmem_kb\n";
  tsv << "seconds\tpss_kb\tmain_pss_kb\tdescriptors\tthreads\tpictures\tlog_bytes\tmonitor_results\tsnapshot_"
         "results\talerts\trenderer_pss_kb\town_kb\tmain_own_kb\trenderer_own_kb\n";
  const auto start = Clock::now();
  const auto end = start + std::chrono::milliseconds(static_cast<long>(minutes * 60000));
  auto nextSample = start, nextAlert = start + 5s;
  size_t alerts = 0;
  while (Clock::now() < end) {
    if (!e2e.ProgramRunning()) {
      std::printf("soak: the program ended after %ld s\n",
                  static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count()));
      return 1;
    }
    if (Clock::now() >= nextAlert) {
      nextAlert += 10s;
      const std::string alert = R"({"alert":{"title":"监考提醒","msg":"第)" + std::to_string(alerts + 1) +
                                R"(次提醒","okTitle":"我知道了"},"data":{"id":)" + std::to_string(alerts + 1) + "}}";
      if (e2e.ProctorAlert(alert)) {
        std::optional<testsupport::XWindow> w;
        if (e2e.WaitUntil(
                "the alert", [&] { return (w = WindowOver(e2e, examId)).has_value(); }, 8s)) {
          // The alert's button (AppAlertUI.xml: a 520 x 300 card in the middle, the button 255 down).
          e2e.Click(w->x + (w->width - 520) / 2 + 260, w->y + (w->height - 300) / 2 + 255);
          e2e.WaitUntil(
              "the alert gone", [&] { return !WindowOver(e2e, examId); }, 5s);
          ++alerts;
        }
      }
    }
    if (Clock::now() >= nextSample) {
      Sample s;
      s.seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
      for (pid_t p : Tree(pid)) {
        const long kb = PssKb(p);
        const PssParts parts(p);
        const std::string kind = Kind(p, pid);
        s.pssKb += kb;
        s.ownKb += parts.Own();
        if (kind == "renderer") s.rendererPssKb += kb, s.rendererOwnKb += parts.Own();
        if (p == pid) s.mainOwnKb = parts.Own();
        perProcess << s.seconds << '\t' << p << '\t' << kind << '\t' << kb << '\t' << parts.anon << '\t' << parts.file
                   << '\t' << parts.shmem << '\n';
      }
      perProcess.flush();
      s.mainPssKb = PssKb(pid);
      s.descriptors = Descriptors(pid);
      s.threads = StatusField(pid, "Threads");
      Folders(root, &s.pictures, &s.logBytes);
      s.monitorResults = e2e.PageResults("callback", "CLIENT_FACE_COLLECTION").size();
      s.snapshotResults = e2e.PageResults("callback", "CLIENT_SNAP_SHOT").size();
      s.alerts = alerts;
      samples.push_back(s);
      tsv << s.seconds << '\t' << s.pssKb << '\t' << s.mainPssKb << '\t' << s.descriptors << '\t' << s.threads << '\t'
          << s.pictures << '\t' << s.logBytes << '\t' << s.monitorResults << '\t' << s.snapshotResults << '\t'
          << s.alerts << '\t' << s.rendererPssKb << '\t' << s.ownKb << '\t' << s.mainOwnKb << '\t' << s.rendererOwnKb
          << '\n';
      tsv.flush();
      std::fprintf(stderr,
                   "soak %5d s: pss %ld kB (main %ld kB), fds %ld, threads %ld, pictures %ld, logs %ld B, results "
                   "%zu/%zu, alerts %zu\n",
                   s.seconds, s.pssKb, s.mainPssKb, s.descriptors, s.threads, s.pictures, s.logBytes, s.monitorResults,
                   s.snapshotResults, s.alerts);
      nextSample += 10s;
    }
    std::this_thread::sleep_for(200ms);
  }

  // The verdict, on the samples after the warm-up.
  const int warmup = static_cast<int>(warmupMinutes * 60);
  std::vector<Sample> steady;
  for (const Sample& s : samples)
    if (s.seconds >= warmup) steady.push_back(s);
  if (steady.size() < 3)
    return std::printf("soak: too short to judge (%zu samples after the warm-up)\n", steady.size()), 2;
  auto range = [&](long Sample::*field) {
    long lo = steady.front().*field, hi = lo;
    for (const Sample& s : steady) lo = std::min(lo, s.*field), hi = std::max(hi, s.*field);
    return std::make_pair(lo, hi);
  };
  // Growth: the last third's smallest value over the first third's largest (a worker thread or an
  // upload's socket coming and going is not growth; one that stays is).
  auto growth = [&](long Sample::*field) {
    const size_t third = std::max<size_t>(1, steady.size() / 3);
    long firstMax = 0, lastMin = steady.back().*field;
    for (size_t i = 0; i < third; ++i) firstMax = std::max(firstMax, steady[i].*field);
    for (size_t i = steady.size() - third; i < steady.size(); ++i) lastMin = std::min(lastMin, steady[i].*field);
    return lastMin - firstMax;
  };
  const Sample& first = steady.front();
  const Sample& last = steady.back();
  const double hours = (last.seconds - first.seconds) / 3600.0;
  // The PSS moves by tens of MB between two samples (an upload's buffers, the engine's frames):
  // its growth is the last third's median over the first third's.
  auto medianGrowth = [&](long Sample::*field) {
    const size_t third = std::max<size_t>(1, steady.size() / 3);
    auto median = [&](size_t from) {
      std::vector<long> v;
      for (size_t i = from; i < from + third; ++i) v.push_back(steady[i].*field);
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    return median(steady.size() - third) - median(0);
  };
  const auto [fdLo, fdHi] = range(&Sample::descriptors);
  const auto [thLo, thHi] = range(&Sample::threads);
  const auto [picLo, picHi] = range(&Sample::pictures);
  std::printf("| measure (after the first %d s, %zu samples) | first | last | min | max | growth |\n", warmup,
              steady.size());
  std::printf("|---|---|---|---|---|---|\n");
  for (const auto& [name, field] :
       {std::pair{"PSS, process tree (MB)", &Sample::pssKb}, std::pair{"PSS, main process (MB)", &Sample::mainPssKb},
        std::pair{"PSS, the page's renderer (MB)", &Sample::rendererPssKb},
        std::pair{"anonymous + shared memory, process tree (MB)", &Sample::ownKb},
        std::pair{"anonymous + shared memory, main process (MB)", &Sample::mainOwnKb},
        std::pair{"anonymous + shared memory, renderer (MB)", &Sample::rendererOwnKb}}) {
    const auto [lo, hi] = range(field);
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %+.1f (medians of the first and last third) |\n", name,
                first.*field / 1024.0, last.*field / 1024.0, lo / 1024.0, hi / 1024.0, medianGrowth(field) / 1024.0);
  }
  std::printf("| open descriptors | %ld | %ld | %ld | %ld | %+ld |\n", first.descriptors, last.descriptors, fdLo, fdHi,
              growth(&Sample::descriptors));
  std::printf("| threads | %ld | %ld | %ld | %ld | %+ld |\n", first.threads, last.threads, thLo, thHi,
              growth(&Sample::threads));
  std::printf("| candidate pictures on disk | %ld | %ld | %ld | %ld | - |\n", first.pictures, last.pictures, picLo,
              picHi);
  std::printf("| logs (bytes; per hour) | %ld | %ld | - | - | %.0f |\n", first.logBytes, last.logBytes,
              hours > 0 ? (last.logBytes - first.logBytes) / hours : 0.0);
  std::printf("| monitoring / capture results, alerts | %zu / %zu | %zu / %zu, %zu alerts | - | - | - |\n",
              first.monitorResults, first.snapshotResults, last.monitorResults, last.snapshotResults, last.alerts);

  std::vector<std::string> faults;
  if (growth(&Sample::descriptors) > 5) faults.push_back("open descriptors grow");
  if (growth(&Sample::threads) > 5) faults.push_back("threads grow");
  // Between uploads the folder is empty: a picture of the upload in flight (a photograph and a
  // screenshot with its photograph) at most.
  if (picHi > 3 || growth(&Sample::pictures) > 0) faults.push_back("candidate pictures stay on disk");
  size_t recent = 0;
  for (const Sample& s : steady)
    if (s.seconds >= last.seconds - 60) recent = recent ? recent : s.monitorResults;
  if (last.monitorResults <= recent) faults.push_back("no monitoring result in the last minute");
  if (faults.empty()) {
    std::printf("soak: ok\n");
    return 0;
  }
  for (const std::string& f : faults) std::printf("soak: FAIL: %s\n", f.c_str());
  return 1;
}
