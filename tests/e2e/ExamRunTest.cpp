// The exam as a candidate meets it, with the real program on a desktop of its own: the checks at
// start, the live start to the exam site, and a desktop given back as it was found.
#include <gtest/gtest.h>

#include <signal.h>

#include "support/E2eFixture.h"

using testsupport::E2eFixture;
using namespace std::chrono_literals;

namespace {

const std::vector<std::string> kDelivered = {"test-wubi", "test-pinyin"};

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// Input check (五笔 is not allowed: disabled; 拼音 made the default), file check, local store,
// desktop lock, start window and the unit's login address; a termination signal then runs the
// exit procedure, which gives the panel, the work area and the input methods back.
TEST(LiveStart, ChecksThenTheUnitAddressAndTheDesktopComesBackAtTheEnd) {
  E2eFixture e2e;
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  const std::vector<long> freeArea = e2e.WorkArea();
  ASSERT_EQ(e2e.EnabledInputMethods(), kDelivered);
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();

  ASSERT_TRUE(e2e.WaitUntil("五笔 disabled, 拼音 first",
                            [&] { return e2e.EnabledInputMethods() == std::vector<std::string>{"test-pinyin"}; }, 60s))
      << e2e.LastWait() << "\n" << e2e.ProgramLog("input.txt");
  auto unit = e2e.WaitEvent("/cflogin/kskhdunit", [](const testsupport::SimEvent& e) {
    auto fid = e.params.find("fid");
    return fid != e.params.end() && fid->second == "1001";
  }, 60s);
  ASSERT_TRUE(unit) << e2e.LastWait();
  ASSERT_TRUE(e2e.WaitUntil("the taskbar hidden", [&] { return !e2e.PanelVisible(); }, 10s)) << e2e.LastWait();
  e2e.Screenshot("unit-address");

  ASSERT_EQ(::kill(e2e.ProgramPid(), SIGTERM), 0);
  int status = -1;
  ASSERT_TRUE(e2e.WaitProgramExit(30s, &status)) << e2e.LastWait();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(e2e.PanelVisible());
  EXPECT_TRUE(e2e.WaitUntil("the work area back", [&] { return e2e.WorkArea() == freeArea; }, 5s)) << e2e.LastWait();
  EXPECT_EQ(Sorted(e2e.EnabledInputMethods()), Sorted(kDelivered));
  e2e.Screenshot("ended");
}
