/*
 * Measures how well the blink check tells living faces from photographs, over a grid of subjects
 * and views. RunFaceEval builds the grid and shares its cells among worker threads; each cell
 * becomes one row. For a row, Actions scripts short frame sequences, RunRow renders them and feeds
 * them through ProbeLoop, and the verdicts and eye measures are tallied against the scripted
 * truth. FormatFaceEval turns the rows into a table with totals, and WriteEvalScenes saves the
 * same scenes as pictures for viewing.
 */
#include "support/face/FaceEval.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "face/CDynamicLiveDetect.h"
#include "face/CFasterMtcnn.h"

namespace testsupport {
namespace {

// One frame of an action: the person, which eyes are shut, and how the view differs.
struct ActionFrame {
  // Points into the list FaceSubjects gives, so that list must outlive the frame.
  const FaceSubject* person;
  Look look;
  // A bit mask with one bit per eye; RunRow tests bit 0 against measure A and bit 1 against
  // measure B.
  int shut;
  FaceView view;
};

struct Action {
  std::string name;
  bool live;  // what the verdict must be
  std::vector<ActionFrame> frames;
};

// The program's per-frame face work, as face-probe does it.
class ProbeLoop {
 public:
  explicit ProbeLoop(const std::string& models) : detector_(models), live_(models) {}
  bool Ready() const { return detector_.HasHandle() && live_.HasHandle(); }
  // Drops the live records only; the wrappers themselves carry on, so state such as the medians
  // runs over from one action to the next.
  void Reset() { live_.ClearLiveRecords(); }
  // measured: A/B of the frame (or false); returns whether a blink was seen with this frame.
  bool Frame(const cv::Mat& cameraFrame, bool* measured, float* a, float* b) {
    cv::Mat mirrored;
    cv::flip(cameraFrame, mirrored, 1);
    cv::Mat grey;
    // The conversion allocates a fresh image with packed rows, which matters because the calls
    // below get only a pointer, a width and a height, with no row stride.
    cv::cvtColor(mirrored, grey, cv::COLOR_BGR2GRAY);
    (void)detector_.CheckFace(grey.data, grey.cols, grey.rows);
    *measured = live_.CheckAll(grey.data, grey.cols, grey.rows);
    // The newest record belongs to this frame only when the check measured something; otherwise a
    // and b keep the caller's values.
    if (*measured) {
      const vision::LiveRecord r = live_.Records().back();
      *a = r.measures[0];
      *b = r.measures[1];
    }
    // Asked on unmeasured frames too, so the verdict comes from the records gathered since the
    // last Reset.
    return live_.EvaluateLiveAction();
  }

 private:
  CFasterMtcnn detector_;
  CDynamicLiveDetect live_;
};

// Falls back to the same person when nobody else is listed; the alternating action then swaps no
// faces, only the look.
const FaceSubject& OtherPerson(const FaceSubject& person) {
  for (const FaceSubject& s : FaceSubjects()) {
    if (s.name != person.name) return s;
  }
  return person;
}

// Gives seven actions per cell: three blinks that must be judged live and four photograph tricks
// that must not. Each sequence starts from the cell's own view, so the tricks vary around it.
std::vector<Action> Actions(const EvalSubject& subject, const FaceView& view) {
  std::vector<Action> actions;
  auto frame = [&](int shut) { return ActionFrame{subject.person, subject.look, shut, view}; };
  auto blink = [&](const std::string& name, int closed, bool oneEyeFirst) {
    Action a{name, true, {}};
    for (int i = 0; i < 12; ++i) a.frames.push_back(frame(kBothOpen));
    // The left eye shuts one frame early and opens one frame early, since the right is still shut
    // in the frame after the closed run.
    if (oneEyeFirst) a.frames.push_back(frame(kLeftShut));
    for (int i = 0; i < closed; ++i) a.frames.push_back(frame(kBothShut));
    if (oneEyeFirst) a.frames.push_back(frame(kRightShut));
    for (int i = 0; i < 12; ++i) a.frames.push_back(frame(kBothOpen));
    actions.push_back(a);
  };
  // A frame stands for 40 ms here: 2 closed frames make 80 ms and 10 make 400 ms.
  blink("blink 80 ms", 2, false);
  blink("blink 400 ms", 10, false);
  blink("blink, one eye first", 3, true);

  Action still{"still photo", false, {}};
  for (int i = 0; i < 50; ++i) still.frames.push_back(frame(kBothOpen));
  actions.push_back(still);

  Action moved{"moved photo", false, {}};
  for (int i = 0; i < 60; ++i) {
    ActionFrame f = frame(kBothOpen);
    // The five swings have different periods (40, 29, 33, 23 and 47 frames), so position, tilt,
    // pitch and size drift out of step and the pose does not simply cycle within the 60 frames.
    f.view.dx += 20 * std::sin(i * 2 * CV_PI / 40);
    f.view.dy += 10 * std::sin(i * 2 * CV_PI / 29);
    f.view.tilt += 8 * std::sin(i * 2 * CV_PI / 33);
    f.view.pitch += 20 * std::sin(i * 2 * CV_PI / 23);
    // The size swings by a tenth but never drops below 90: a box of 200 moves between 180 and 220,
    // while one of 95 stops at 90 instead of 86.
    f.view.box = std::max(90, cvRound(view.box * (1 + 0.1 * std::sin(i * 2 * CV_PI / 47))));
    moved.frames.push_back(f);
  }
  actions.push_back(moved);

  Action shut{"shut photo", false, {}};
  for (int i = 0; i < 30; ++i) shut.frames.push_back(frame(kBothShut));
  actions.push_back(shut);

  Action alternate{"two photos alternating", false, {}};
  const FaceSubject& other = OtherPerson(*subject.person);
  for (int i = 0; i < 48; ++i) {
    ActionFrame f = frame(kBothOpen);
    // Swaps every three frames: 0 to 2 show the subject, 3 to 5 the other person, 6 to 8 the
    // subject again.
    if ((i / 3) % 2 == 1) {
      f.person = &other;
      f.look = Look::Plain;
    }
    alternate.frames.push_back(f);
  }
  actions.push_back(alternate);
  return actions;
}

FaceEvalRow RunRow(ProbeLoop& probe, const EvalSubject& subject, const FaceView& view) {
  FaceEvalRow row;
  row.subject = subject.Label();
  row.view = view.name;
  // Counts up over all actions of the row, so each frame gets its own seed, yet every run of the
  // same cell gets the same ones.
  int seed = 0;
  // TAVRO_FACE_EVAL_TRACE=text: every frame of the sequences whose "subject view action" has it.
  const char* trace = std::getenv("TAVRO_FACE_EVAL_TRACE");
  std::vector<int> recentShut;  // truth of the last measured frames (the engine's medians span actions)
  for (const Action& action : Actions(subject, view)) {
    probe.Reset();
    bool live = false;
    for (const ActionFrame& f : action.frames) {
      const cv::Mat scene = SubjectScene(*f.person, f.shut, f.look, f.view, ++seed);
      bool measured = false;
      float m[2] = {-1, -1};
      const bool seen = probe.Frame(CameraFrame(scene), &measured, &m[0], &m[1]);
      // Latches: a single frame with a blink makes the whole action live, whatever follows.
      live = seen || live;
      if (trace != nullptr && (row.subject + " " + row.view + " " + action.name).find(trace) != std::string::npos) {
        std::fprintf(stderr, "%s | %s | %s | frame %d shut %d: %s %.1f %.1f%s\n", row.subject.c_str(), row.view.c_str(),
                     action.name.c_str(), row.frames, f.shut, measured ? "measured" : "none", m[0], m[1],
                     seen ? " LIVE" : "");
      }
      ++row.frames;
      if (!measured) {
        recentShut.clear();  // the engine starts its medians afresh when it measures nothing
        continue;
      }
      ++row.framesMeasured;
      // The engine reports each eye's median over the face's last three measured frames, so a
      // value counts as open or shut by what most of those frames showed. The other person of
      // the alternating photos counts as open too.
      recentShut.push_back(f.shut);
      if (recentShut.size() > 3) recentShut.erase(recentShut.begin());
      for (int e = 0; e < 2; ++e) {
        int shutCount = 0;
        // Example for one eye: truths open, shut, shut count 2, so the value goes to the shut
        // range; open, open, shut count 1, so it goes to the open range although this frame is
        // shut.
        for (int s : recentShut) shutCount += (s >> e) & 1;
        const bool shut = recentShut.size() < 3 ? ((f.shut >> e) & 1) != 0 : shutCount >= 2;
        (shut ? row.shut[e] : row.open[e]).Add(m[e]);
      }
    }
    if (action.live) {
      ++row.blinks;
      if (live) ++row.blinksLive;
    } else {
      ++row.photos;
      if (live) ++row.photosLive;
    }
    // Records both kinds of error: a blink that was not seen and a photograph that passed as live.
    if (live != action.live) row.misses.push_back(action.name + (live ? ": live" : ": not live"));
  }
  return row;
}

}  // namespace

void MeasureRange::Add(float v) {
  low = std::min(low, v);
  high = std::max(high, v);
  ++frames;
}

std::string MeasureRange::Text() const {
  if (frames == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f-%.1f", low, high);
  return text;
}

std::string EvalSubject::Label() const {
  return look == Look::Plain ? person->name : person->name + " + " + LookName(look);
}

std::vector<EvalSubject> EvalSubjects() {
  std::vector<EvalSubject> subjects;
  for (const FaceSubject& person : FaceSubjects()) {
    subjects.push_back({&person, Look::Plain});
    // People who already wear glasses get no drawn pair on top, so they give two subjects and the
    // others four.
    if (!person.glasses) {
      subjects.push_back({&person, Look::ThickGlasses});
      subjects.push_back({&person, Look::MetalGlasses});
    }
    subjects.push_back({&person, Look::DarkerSkin});
  }
  return subjects;
}

std::vector<FaceEvalRow> RunFaceEval(const FaceEvalOptions& options) {
  struct Cell {
    EvalSubject subject;
    FaceView view;
  };
  std::vector<Cell> cells;
  for (const EvalSubject& s : EvalSubjects()) {
    for (const FaceView& v : FaceViews()) {
      // A cell stays when the filter text occurs in the subject's label or in the view's name; an
      // empty filter keeps the whole grid.
      if (!options.only.empty() && s.Label().find(options.only) == std::string::npos &&
          v.name.find(options.only) == std::string::npos) {
        continue;
      }
      cells.push_back({s, v});
    }
  }
  // The photographs are loaded once before the workers start (a missing one throws here).
  for (const Cell& c : cells) (void)SubjectPhoto(*c.subject.person, kBothOpen, Look::Plain);
  // Sized up front so that each worker writes only its own element, without a lock, and the rows
  // keep the grid's order however the threads finish.
  std::vector<FaceEvalRow> rows(cells.size());
  std::atomic<size_t> next{0};
  std::mutex errorLock;
  std::string error;
  auto work = [&] {
    // The atomic counter hands out each index once; a worker ends when it draws one past the last
    // cell.
    for (size_t i = next++; i < cells.size(); i = next++) {
      // Wrappers of its own for every cell: what one cell leaves behind (the face followed, the
      // last box) never changes the next, so the table does not depend on the threads.
      ProbeLoop probe(options.models);
      if (!probe.Ready()) {
        std::lock_guard<std::mutex> guard(errorLock);
        error = "no face models in " + options.models;
        return;
      }
      try {
        rows[i] = RunRow(probe, cells[i].subject, cells[i].view);
      } catch (const std::exception& e) {
        // An exception must not leave a thread function, as that would end the process, so its
        // text is kept and the worker goes on to the next cell.
        std::lock_guard<std::mutex> guard(errorLock);
        error = e.what();
      }
    }
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < std::max(1, options.threads); ++t) workers.emplace_back(work);
  for (std::thread& t : workers) t.join();
  // Read without the lock because all workers have been joined. One failed cell discards the whole
  // table, and with several failures the last text stored is the one thrown.
  if (!error.empty()) throw std::runtime_error(error);
  return rows;
}

int WriteEvalScenes(const std::string& folder, const std::string& only) {
  std::filesystem::create_directories(folder);
  int written = 0;
  for (const EvalSubject& s : EvalSubjects()) {
    for (const FaceView& v : FaceViews()) {
      const std::string name = s.Label() + ", " + v.name;
      // Matches against the joined "label, view" text, so unlike in RunFaceEval a filter may span
      // both parts.
      if (!only.empty() && name.find(only) == std::string::npos) continue;
      for (int shut : {kBothOpen, kBothShut}) {
        std::string file = name + (shut ? ", shut" : ", open") + ".png";
        for (char& c : file) {
          // Each character is replaced singly: "a + b, c" becomes "a___b__c".
          if (c == ' ' || c == ',' || c == '+') c = '_';
        }
        if (cv::imwrite(folder + "/" + file, SubjectScene(*s.person, shut, s.look, v, 1))) ++written;
      }
    }
  }
  return written;
}

std::string FormatFaceEval(const std::vector<FaceEvalRow>& rows) {
  std::string out =
      "| subject | view | blink -> live | photo -> live | A open | B open | A shut | B shut | misses |\n"
      "|---|---|---|---|---|---|---|---|---|\n";
  int blinks = 0, blinksLive = 0, photos = 0, photosLive = 0;
  MeasureRange open, shut;
  char line[512];
  for (const FaceEvalRow& r : rows) {
    std::string misses;
    for (const std::string& m : r.misses) misses += (misses.empty() ? "" : "; ") + m;
    std::snprintf(line, sizeof line, "| %s | %s | %d/%d | %d/%d | %s | %s | %s | %s | %s |\n", r.subject.c_str(),
                  r.view.c_str(), r.blinksLive, r.blinks, r.photosLive, r.photos, r.open[0].Text().c_str(),
                  r.open[1].Text().c_str(), r.shut[0].Text().c_str(), r.shut[1].Text().c_str(),
                  misses.empty() ? "-" : misses.c_str());
    out += line;
    blinks += r.blinks;
    blinksLive += r.blinksLive;
    photos += r.photos;
    photosLive += r.photosLive;
    for (int e = 0; e < 2; ++e) {
      // Merging the two ends is enough to widen the total range; its frame count then no longer
      // counts frames and only shows whether it is empty.
      if (r.open[e].frames) {
        open.Add(r.open[e].low);
        open.Add(r.open[e].high);
      }
      if (r.shut[e].frames) {
        shut.Add(r.shut[e].low);
        shut.Add(r.shut[e].high);
      }
    }
  }
  std::snprintf(line, sizeof line,
                "\nblink -> live: %d of %d (%.0f %%); photograph -> live: %d of %d (%.0f %%); "
                "open eyes %s, shut eyes %s\n",
                blinksLive, blinks, blinks ? 100.0 * blinksLive / blinks : 0.0, photosLive, photos,
                photos ? 100.0 * photosLive / photos : 0.0, open.Text().c_str(), shut.Text().c_str());
  out += line;
  return out;
}

}  // namespace testsupport
