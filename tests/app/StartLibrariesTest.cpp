// What the program loads before its first line runs: OpenCV's video and image-file back ends
// (FFmpeg, GStreamer, GDAL, ... some 250 libraries) are left to the camera module, loaded on the
// first camera use; they cost every start a fifth of a second and tens of MB.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/XvfbFixture.h"

namespace {

std::string Ldd(const std::string& file) {
  std::string out;
  EXPECT_EQ(testsupport::XvfbFixture::Run({"ldd", file}, &out), 0) << out;
  return out;
}

TEST(StartLibraries, TheCameraBackEndsAreTheModulesNotTheProgramsOwn) {
  const std::string module = Ldd(testsupport::BinDir() + "libTavroCamera.so");
  const std::string program = Ldd(testsupport::BinDir() + "TavroWebExamSystem");
  for (const char* library : {"libopencv_videoio.so", "libopencv_imgcodecs.so", "libavcodec.so", "libgstreamer-1.0.so"}) {
    SCOPED_TRACE(library);
    EXPECT_NE(module.find(library), std::string::npos) << module;
    EXPECT_EQ(program.find(library), std::string::npos) << program;
  }
  // What the face code needs at once stays linked.
  EXPECT_NE(program.find("libopencv_objdetect.so"), std::string::npos) << program;
}

}  // namespace
