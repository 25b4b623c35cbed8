// What the program loads before its first line runs: OpenCV's video and image-file back ends
// (FFmpeg, GStreamer, GDAL, ... some 250 libraries) are left to the camera module, loaded on the
// first camera use; they cost every start a fifth of a second and tens of MB. OpenCV's object
// detection (with its neural-network, calibration and feature libraries, protobuf and LAPACK) is
// left to the cascade module, loaded by the first face detector: ~9 ms of every start.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

namespace {

std::string Ldd(const std::string& file) {
  std::string out;
  EXPECT_EQ(testsupport::XvfbFixture::Run({"ldd", file}, &out), 0) << out;
  return out;
}

TEST(StartLibraries, TheCameraAndCascadeBackEndsAreTheModulesNotTheProgramsOwn) {
  const std::string program = Ldd(testsupport::BinDir() + "TavroWebExamSystem");
  const struct {
    const char* module;
    std::vector<const char*> libraries;
  } cases[] = {
      {"libTavroCamera.so", {"libopencv_videoio.so", "libopencv_imgcodecs.so", "libavcodec.so", "libgstreamer-1.0.so"}},
      {"libTavroCascade.so", {"libopencv_objdetect.so", "libopencv_dnn.so", "libprotobuf.so", "libopencv_calib3d.so"}},
  };
  for (const auto& c : cases) {
    const std::string module = Ldd(testsupport::BinDir() + c.module);
    for (const char* library : c.libraries) {
      SCOPED_TRACE(std::string(c.module) + ": " + library);
      EXPECT_NE(module.find(library), std::string::npos) << module;
      EXPECT_EQ(program.find(library), std::string::npos) << program;
    }
  }
  // What the face code needs at once stays linked.
  for (const char* library : {"libopencv_core.so", "libopencv_imgproc.so"})
    EXPECT_NE(program.find(library), std::string::npos) << library << "\n" << program;
}

}  // namespace
