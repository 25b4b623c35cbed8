#pragma once
// The face check's evaluation: every subject (FaceSubjects.h) under every view, each performing
// every action, played frame by frame through the program's own wrappers exactly as face-probe
// plays a recording (mirror, grey, CFasterMtcnn::CheckFace, CDynamicLiveDetect::CheckAll,
// EvaluateLiveAction after every frame; live = a blink was seen in the sequence). The program
// face-eval prints the table.
//
// Actions (25 fps): blinks that must be live -- both eyes shut for 2 frames (80 ms) and for
// 10 frames (400 ms), one eye shutting a frame before the other (3 frames) -- and photographs
// that must never be: the open-eyed picture held still, the same picture moved, turned, scaled and
// tipped from frame to frame (a printed photo held up), a picture with the eyes shut, and two
// pictures of different people alternating.
#include <string>
#include <vector>

#include "support/face/FaceSubjects.h"

namespace testsupport {

struct MeasureRange {
  float low = 99.0f;
  float high = -1.0f;
  int frames = 0;
  void Add(float v);
  std::string Text() const;  // "6.2-10.0", "-" when empty
};

struct FaceEvalRow {
  std::string subject;  // "astronaut", "astronaut + thick glasses", ...
  std::string view;
  int blinks = 0;
  int blinksLive = 0;
  int photos = 0;
  int photosLive = 0;
  int frames = 0;
  int framesMeasured = 0;
  MeasureRange open[2];             // A, B over the frames where that eye is open
  MeasureRange shut[2];             // ... where it is painted shut
  std::vector<std::string> misses;  // "blink 80 ms: not live", "moved photo: live", ...
};

struct FaceEvalOptions {
  std::string models;  // folder with the face models (the program's models/)
  int threads = 4;
  // Only subjects / views whose name contains this (empty: all).
  std::string only;
};

// The subjects of the table: each person plain, plus the synthetic looks.
struct EvalSubject {
  const FaceSubject* person;
  Look look;
  std::string Label() const;
};
std::vector<EvalSubject> EvalSubjects();

std::vector<FaceEvalRow> RunFaceEval(const FaceEvalOptions& options);
// Writes the open-eyed and the shut scene of every subject and view (program's view) as PNG files
// into folder, for a look at the fixtures; returns how many.
int WriteEvalScenes(const std::string& folder, const std::string& only);
// The table (Markdown) and the totals line.
std::string FormatFaceEval(const std::vector<FaceEvalRow>& rows);

}  // namespace testsupport
