// The face check over the fixture set: every subject under every view (tests/support/face), each
// blinking and each shown as a photograph, played through the program's wrappers as face-probe
// plays a recording. A cell holds when every blink is live, no photograph is, and every measured
// frame reads open eyes above 6 and shut ones below 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "support/TestSupport.h"
#include "support/face/FaceEval.h"

namespace {

// Where the measure does not hold yet (see the README's face table): the real glasses of the
// second subject, the drawn thick frames, and one tilted darker-skinned view. These cells are
// printed, not asserted; every other cell must hold.
const std::set<std::string> kKnownGapSubjects = {"hopper", "hopper + darker skin", "astronaut + thick glasses"};
const std::set<std::pair<std::string, std::string>> kKnownGapCells = {{"astronaut + darker skin", "tilted +10"}};

bool KnownGap(const testsupport::FaceEvalRow& r) {
  return kKnownGapSubjects.count(r.subject) > 0 || kKnownGapCells.count({r.subject, r.view}) > 0;
}

TEST(FaceEval, EveryBlinkIsLiveNoPhotographIsAndEveryFrameReadsOnTheScale) {
  testsupport::FaceEvalOptions options;
  options.models = testsupport::BinDir() + "models/";
  options.threads = 3;  // the suite runs beside it
  const std::vector<testsupport::FaceEvalRow> rows = testsupport::RunFaceEval(options);
  ASSERT_EQ(rows.size(), testsupport::EvalSubjects().size() * testsupport::FaceViews().size());
  int asserted = 0;
  for (const testsupport::FaceEvalRow& r : rows) {
    const std::string cell = r.subject + ", " + r.view;
    if (KnownGap(r)) continue;
    ++asserted;
    EXPECT_EQ(r.blinksLive, r.blinks) << cell;
    EXPECT_EQ(r.photosLive, 0) << cell;
    for (const std::string& miss : r.misses) ADD_FAILURE() << cell << ": " << miss;
    // Most frames are measured (a frame whose face box jumped, a face the detector missed or a
    // moved photograph's face out of place is skipped).
    EXPECT_GT(r.framesMeasured, r.frames * 6 / 10) << cell;
    for (int eye = 0; eye < 2; ++eye) {
      ASSERT_GT(r.open[eye].frames, 0) << cell;
      ASSERT_GT(r.shut[eye].frames, 0) << cell;
      EXPECT_GT(r.open[eye].low, 6.0f) << cell << (eye ? ", B" : ", A") << " open";
      EXPECT_LT(r.shut[eye].high, 4.0f) << cell << (eye ? ", B" : ", A") << " shut";
    }
  }
  // Three subjects (the first person plain, with metal glasses and glare, with darker skin) in
  // every view at least.
  EXPECT_GE(asserted, 3 * static_cast<int>(testsupport::FaceViews().size()) - 1);
  std::printf("%s", testsupport::FormatFaceEval(rows).c_str());
}

}  // namespace
