// The Debian package as an institution installs it: built from this tree by CPack, its files where
// the README says, and the unpacked program started against the platform up to the start window.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "platform/devices/CameraModule.h"
#include "platform/vision/CascadeModule.h"
#include "support/E2eFixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::XvfbFixture;

TEST(Package, InstallsUnderOptAndTheUnpackedProgramReachesTheStartWindow) {
  testsupport::TempDir tmp;
  const std::string build = testsupport::BinDir() + "../";
  std::string out;
  ASSERT_EQ(XvfbFixture::Run({"cpack", "-G", "DEB", "--config", build + "CPackConfig.cmake", "-B", tmp.File("pkg")}, &out), 0)
      << out;
  std::string deb;
  for (const auto& e : fs::directory_iterator(tmp.File("pkg")))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_FALSE(deb.empty()) << out;

  std::string files;
  ASSERT_EQ(XvfbFixture::Run({"dpkg-deb", "-c", deb}, &files), 0);
  for (const char* path : {"./opt/TavroWebExamSystem/TavroWebExamSystem", "./opt/TavroWebExamSystem/libHwStamp.so",
                           "./opt/TavroWebExamSystem/libTavroCamera.so", "./opt/TavroWebExamSystem/libTavroCascade.so",
                           "./opt/TavroWebExamSystem/dummy_cmd", "./opt/TavroWebExamSystem/models/",
                           "./opt/TavroWebExamSystem/log/", "./usr/bin/tavro-exam-client",
                           "./usr/share/applications/tavro-exam-client.desktop",
                           "./usr/share/icons/hicolor/scalable/apps/tavro-exam-client.svg",
                           "./usr/share/doc/tavro-exam-client/README.package"})
    EXPECT_NE(files.find(path), std::string::npos) << path << "\n" << files;
  // Nothing of the build machine's paths, and no per-installation file: those are the platform's.
  EXPECT_EQ(files.find("./work/"), std::string::npos) << files;
  EXPECT_EQ(files.find("settings.ini"), std::string::npos) << files;
  EXPECT_EQ(files.find("UserExamInfo.db"), std::string::npos) << files;

  std::string depends;
  ASSERT_EQ(XvfbFixture::Run({"dpkg-deb", "-f", deb, "Depends"}, &depends), 0);
  // The camera and cascade modules' libraries (loaded at run time, but the package must bring them).
  for (const char* dependency : {"libqt6webenginecore6", "libsqlcipher0", "libcurl4", "qt6-qpa-plugins", "fonts-noto-cjk",
                                 "libopencv-videoio406", "libopencv-imgcodecs406", "libopencv-objdetect406"})
    EXPECT_NE(depends.find(dependency), std::string::npos) << dependency << " in " << depends;

  const std::string root = tmp.File("root");
  ASSERT_EQ(XvfbFixture::Run({"dpkg", "-x", deb, root}), 0);
  EXPECT_NE(testsupport::ReadFile(root + "/usr/bin/tavro-exam-client").find("exec /opt/TavroWebExamSystem/TavroWebExamSystem"),
            std::string::npos);

  // The packaged (stripped) camera module still offers its interface.
  devices::CameraModule camera(root + "/opt/TavroWebExamSystem/libTavroCamera.so");
  EXPECT_NE(camera.Api(), nullptr) << camera.Error();
  vision::CascadeModule cascade(root + "/opt/TavroWebExamSystem/libTavroCascade.so");
  EXPECT_NE(cascade.Api(), nullptr) << cascade.Error();

  testsupport::E2eOptions options;
  options.programFolder = root + "/opt/TavroWebExamSystem";
  testsupport::E2eFixture e2e(options);
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();
  // The start window asks the platform for the unit's login address.
  auto unit = e2e.WaitEvent("/cflogin/kskhdunit", [](const testsupport::SimEvent& e) {
    auto fid = e.params.find("fid");
    return fid != e.params.end() && fid->second == "1001";
  }, 60s);
  ASSERT_TRUE(unit) << e2e.LastWait() << "\n" << e2e.ProgramOutput();
  e2e.Screenshot("start-window");
  // Its logs went into the unpacked folder's log/.
  EXPECT_FALSE(e2e.ProgramLog("app.txt").empty());
  ASSERT_EQ(::kill(e2e.ProgramPid(), SIGTERM), 0);
  int status = -1;
  ASSERT_TRUE(e2e.WaitProgramExit(30s, &status)) << e2e.LastWait();
  EXPECT_EQ(status, 0);
}
