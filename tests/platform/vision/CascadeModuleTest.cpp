#include "platform/vision/CascadeModule.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// The program's module is the one beside the executable and offers a classifier that loads the
// face cascade (the detector tests run their searches through it).
TEST(CascadeModule, TheProcesssModuleIsBesideTheExecutable) {
  vision::CascadeModule& module = vision::CascadeModule::Process();
  EXPECT_EQ(module.Path(), testsupport::BinDir() + "libTavroCascade.so");
  ASSERT_NE(module.Api(), nullptr) << module.Error();
  std::unique_ptr<vision::ModuleCascade> cascade = module.Api()->CreateCascade();
  ASSERT_NE(cascade, nullptr);
  EXPECT_TRUE(cascade->Empty());
  EXPECT_TRUE(cascade->Load((testsupport::BinDir() + "models/haarcascade_frontalface_alt2.xml").c_str()));
  EXPECT_FALSE(cascade->Empty());
}

// A module that cannot be used offers nothing, with the reason; it is never looked for through the
// loader's search path.
TEST(CascadeModule, AModuleThatCannotBeUsedOffersNothingAndSaysWhy) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("text.so"), "not a library\n");
  const struct {
    std::string path, error;
  } cases[] = {
      {dir.File("missing.so"), "No such file"},
      {dir.File("text.so"), "text.so"},
      {testsupport::BinDir() + "libTavroCamera.so", "no TavroCascadeModule_v1 in"},  // another module
      {"libTavroCascade.so", "no absolute path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    vision::CascadeModule module(c.path);
    EXPECT_EQ(module.Api(), nullptr);
    EXPECT_NE(module.Error().find(c.error), std::string::npos) << module.Error();
  }
}

}  // namespace
