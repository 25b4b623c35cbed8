// face-probe run as a user would, on recordings made from the face photograph.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"
#include "support/face/FaceScenes.h"

namespace {

// exitCode stays -1 if the pipe cannot be opened or the tool does not exit normally, which equals
// none of the expected codes.
struct ProbeRun {
  int exitCode = -1;
  std::string out;
};

// args goes to the shell as it stands, so callers put their own quotes around paths. stderr is
// merged into out, which lets the tests look for error messages there.
ProbeRun Probe(const std::string& args) {
  ProbeRun run;
  const std::string command = "'" + testsupport::BinDir() + "face-probe' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // pclose waits for the tool and returns its wait status; the output has been read to its end by
  // then, so the tool cannot be stuck on a full pipe.
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(FaceProbe, ABlinkIsLiveAPhotoIsNot) {
  testsupport::TempDir dir;
  const ProbeRun blink = Probe("--json '" + testsupport::WriteBlinkClip(dir.File("clips")) + "'");
  ASSERT_EQ(blink.exitCode, 0) << blink.out;
  EXPECT_NE(blink.out.find("\"framesRead\":36,\"checkFaceFrames\":36,\"live\":true}"), std::string::npos) << blink.out;
  // Boxes in the mirrored picture, as the program sees it: the centred face stays centred.
  EXPECT_NE(blink.out.find("{\"frame\":0,\"faces\":[{\"x\":23"), std::string::npos) << blink.out;

  // Frames count from 0, so with a limit of 40 the last one reported is frame 39 and "frame 40:"
  // must not appear.
  const ProbeRun photo = Probe("--frames 40 '" + testsupport::WritePhotoClip(dir.File("clips"), 3) + "'");
  ASSERT_EQ(photo.exitCode, 0) << photo.out;
  EXPECT_NE(photo.out.find("frame 39: faces (23"), std::string::npos) << photo.out;
  EXPECT_EQ(photo.out.find("frame 40:"), std::string::npos) << photo.out;
  EXPECT_NE(photo.out.find("40 frames, face check held in 40; liveness: no blink seen (not live)"), std::string::npos)
      << photo.out;
}

// Image sequences (frame_%04d.png) as the unseen checks give them: the same verdicts as the clips.
TEST(FaceProbe, ReadsAnImageSequence) {
  testsupport::TempDir dir;
  // Both sequences use the same file name pattern, so each needs its own folder.
  std::filesystem::create_directories(dir.File("blink"));
  std::filesystem::create_directories(dir.File("still"));
  const std::string blink = testsupport::WriteImageSequence(dir.File("blink"), testsupport::BlinkFrames());
  const ProbeRun live = Probe("--json '" + blink + "'");
  ASSERT_EQ(live.exitCode, 0) << live.out;
  EXPECT_NE(live.out.find("\"framesRead\":36,\"checkFaceFrames\":36,\"live\":true}"), std::string::npos) << live.out;
  const std::string still = testsupport::WriteImageSequence(dir.File("still"), testsupport::PhotoFrames(2));
  // No --frames here: the sequence is read to its end, and PhotoFrames(2) is expected to give 50
  // frames.
  const ProbeRun photo = Probe("--json '" + still + "'");
  ASSERT_EQ(photo.exitCode, 0) << photo.out;
  EXPECT_NE(photo.out.find("\"framesRead\":50,"), std::string::npos) << photo.out;
  EXPECT_NE(photo.out.find("\"live\":false}"), std::string::npos) << photo.out;
}

// Each kind of failure has its own exit code: 3 for a missing recording, 4 for a missing model
// folder, 2 for a bad command line.
TEST(FaceProbe, ReportsWhatItCannotDo) {
  testsupport::TempDir dir;
  const ProbeRun missing = Probe("'" + dir.File("no-such.avi") + "'");
  EXPECT_EQ(missing.exitCode, 3) << missing.out;
  EXPECT_NE(missing.out.find("no such file"), std::string::npos) << missing.out;
  const ProbeRun noModels = Probe("--models '" + dir.File("none") + "' 0");
  EXPECT_EQ(noModels.exitCode, 4) << noModels.out;
  EXPECT_EQ(Probe("--frames 0 x.avi").exitCode, 2);
  EXPECT_EQ(Probe("").exitCode, 2);
}

}  // namespace
