// face-eval: the face check's evaluation table over the face fixtures (FaceEval.h).
//
//   face-eval [--only TEXT] [--threads N] [--models DIR] [--write-scenes DIR]
//
// Plays every subject x view x action through the program's face wrappers, as face-probe plays a
// recording, and prints the table of live and false-live rates with the per-frame A/B ranges.
// --only keeps the cells whose subject or view contains TEXT; --write-scenes writes each cell's
// open and shut scene as PNG files instead. TAVRO_FACE_EVAL_TRACE=text prints every frame of the
// sequences whose "subject view action" contains the text. Exit: 0 every blink live and no
// photograph live, 1 otherwise, 2 usage, 4 no models or photographs. Built with the tests only
// (it needs the fixtures' photographs), never installed.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "support/TestSupport.h"
#include "support/face/FaceEval.h"

int main(int argc, char** argv) {
  testsupport::FaceEvalOptions options;
  options.models = testsupport::BinDir() + "models/";
  std::string scenes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--only" && hasValue) {
      options.only = argv[++i];
    } else if (arg == "--threads" && hasValue) {
      options.threads = std::atoi(argv[++i]);
      if (options.threads <= 0 || options.threads > 64) return 2;
    } else if (arg == "--models" && hasValue) {
      options.models = argv[++i];
      if (options.models.back() != '/') options.models += '/';
    } else if (arg == "--write-scenes" && hasValue) {
      scenes = argv[++i];
    } else {
      std::fprintf(stderr, "usage: face-eval [--only TEXT] [--threads N] [--models DIR] [--write-scenes DIR]\n");
      return 2;
    }
  }
  try {
    if (!scenes.empty()) {
      std::printf("%d scenes in %s\n", testsupport::WriteEvalScenes(scenes, options.only), scenes.c_str());
      return 0;
    }
    const std::vector<testsupport::FaceEvalRow> rows = testsupport::RunFaceEval(options);
    std::fputs(testsupport::FormatFaceEval(rows).c_str(), stdout);
    for (const testsupport::FaceEvalRow& r : rows) {
      if (r.blinksLive != r.blinks || r.photosLive != 0) return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "face-eval: %s\n", e.what());
    return 4;
  }
}
