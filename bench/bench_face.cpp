// The camera's per-frame face work on one thread, 640 x 480: the face check and the liveness
// measurement as the program makes them (CFasterMtcnn::CheckFace + CDynamicLiveDetect::CheckAll on
// every frame of a clip with a blink), beside a plain full-frame cascade call on the same frame.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <string>
#include <vector>

#include "face/CDynamicLiveDetect.h"
#include "face/CFasterMtcnn.h"
#include "support/TestSupport.h"
#include "support/face/FaceEval.h"
#include "support/face/FaceScenes.h"

namespace {

std::string Models() { return testsupport::BinDir() + "models/"; }

// The blink clip's frames, grey: open, shut, open again, each with sensor noise of its own (a
// camera never delivers the same frame twice; the process caches the faces of a frame seen before).
const std::vector<cv::Mat>& Frames() {
  static const std::vector<cv::Mat> frames = [] {
    std::vector<cv::Mat> grey;
    cv::RNG rng(7);
    for (const cv::Mat& f : testsupport::BlinkFrames()) {
      cv::Mat g;
      cv::cvtColor(f, g, cv::COLOR_BGR2GRAY);
      cv::Mat noise(g.size(), CV_16S);
      rng.fill(noise, cv::RNG::NORMAL, 0, 3);
      cv::Mat noisy;
      cv::add(g, noise, noisy, cv::noArray(), CV_8U);
      grey.push_back(noisy);
    }
    return grey;
  }();
  return frames;
}

void BM_FaceCheckAndLiveness(benchmark::State& state) {
  CFasterMtcnn detector(Models());
  CDynamicLiveDetect live(Models());
  const std::vector<cv::Mat>& frames = Frames();
  if (!detector.HasHandle() || !live.HasHandle()) {
    state.SkipWithError("no models beside the benchmark");
    return;
  }
  if (!detector.CheckFace(frames[0].data, 640, 480) || !live.CheckAll(frames[0].data, 640, 480)) {
    state.SkipWithError("the centred face is not found");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& frame = frames[i++ % frames.size()];
    benchmark::DoNotOptimize(detector.CheckFace(frame.data, frame.cols, frame.rows));
    benchmark::DoNotOptimize(live.CheckAll(frame.data, frame.cols, frame.rows));
    if (live.RecordCount() > 200) live.ClearLiveRecords();
  }
}
BENCHMARK(BM_FaceCheckAndLiveness)->Unit(benchmark::kMillisecond);

// The same over the whole fixture set: every subject and look under every view (FaceEval.h),
// each as a short blink (two frames open, one shut, one open), played in that order, so the face
// is followed within a subject and searched for anew at every change of subject or view.
const std::vector<cv::Mat>& WholeSetFrames() {
  static const std::vector<cv::Mat> frames = [] {
    std::vector<cv::Mat> grey;
    int seed = 0;
    for (const testsupport::EvalSubject& s : testsupport::EvalSubjects()) {
      for (const testsupport::FaceView& v : testsupport::FaceViews()) {
        for (int shut :
             {testsupport::kBothOpen, testsupport::kBothOpen, testsupport::kBothShut, testsupport::kBothOpen}) {
          cv::Mat g;
          cv::cvtColor(testsupport::SubjectScene(*s.person, shut, s.look, v, ++seed), g, cv::COLOR_BGR2GRAY);
          grey.push_back(g);
        }
      }
    }
    return grey;
  }();
  return frames;
}

void BM_FaceCheckAndLivenessWholeSet(benchmark::State& state) {
  CFasterMtcnn detector(Models());
  CDynamicLiveDetect live(Models());
  const std::vector<cv::Mat>& frames = WholeSetFrames();
  if (!detector.HasHandle() || !live.HasHandle()) {
    state.SkipWithError("no models beside the benchmark");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& frame = frames[i++ % frames.size()];
    benchmark::DoNotOptimize(detector.CheckFace(frame.data, frame.cols, frame.rows));
    benchmark::DoNotOptimize(live.CheckAll(frame.data, frame.cols, frame.rows));
    if (live.RecordCount() > 200) live.ClearLiveRecords();
  }
  state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_FaceCheckAndLivenessWholeSet)->Unit(benchmark::kMillisecond);

// One of the two alone (the collection thread's check; the frame thread's measurement).
void BM_FaceCheckOnly(benchmark::State& state) {
  CFasterMtcnn detector(Models());
  const std::vector<cv::Mat>& frames = Frames();
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& frame = frames[i++ % frames.size()];
    benchmark::DoNotOptimize(detector.CheckFace(frame.data, frame.cols, frame.rows));
  }
}
BENCHMARK(BM_FaceCheckOnly)->Unit(benchmark::kMillisecond);

// Every frame a different scene (no following possible): the full search's cost.
void BM_FaceCheckNewSceneEveryFrame(benchmark::State& state) {
  CFasterMtcnn detector(Models());
  std::vector<cv::Mat> scenes;
  for (const cv::Mat& s : {testsupport::CentredFaceScene(), testsupport::FaceScene(300, 156),
                           testsupport::TwoFacesScene(), testsupport::NoFaceScene()}) {
    cv::Mat g;
    cv::cvtColor(s, g, cv::COLOR_BGR2GRAY);
    scenes.push_back(g);
  }
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& frame = scenes[i++ % scenes.size()];
    benchmark::DoNotOptimize(detector.CheckFace(frame.data, frame.cols, frame.rows));
  }
}
BENCHMARK(BM_FaceCheckNewSceneEveryFrame)->Unit(benchmark::kMillisecond);

// The plain call: the same cascade over the whole 640 x 480 frame (scale factor 1.1, 3 neighbours),
// without and with a minimum face size of 80.
void BM_FullFrameCascade(benchmark::State& state) {
  cv::CascadeClassifier cascade(Models() + "haarcascade_frontalface_alt2.xml");
  if (cascade.empty()) {
    state.SkipWithError("no cascade beside the benchmark");
    return;
  }
  const cv::Mat& frame = Frames()[0];
  const int minSize = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<cv::Rect> faces;
    cascade.detectMultiScale(frame, faces, 1.1, 3, 0, cv::Size(minSize, minSize));
    benchmark::DoNotOptimize(faces.data());
  }
}
BENCHMARK(BM_FullFrameCascade)->Arg(0)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);  // one core, as the frame thread has
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
