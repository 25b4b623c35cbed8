/*
 * Tests the input method manager on an in-memory profile list, with its config and log in a
 * temporary folder. Make passes the profiles to the manager and keeps a raw pointer to them,
 * through which the tests inject failures and read the resulting state. They cover which methods
 * the config allows, which one becomes default, what is logged and what is enabled again on exit.
 */
#include <gtest/gtest.h>

#include "ProtectedValueEncoder.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "support/TestSupport.h"
#include "ui/CInputMethodManage.h"

using input::MemoryInputProfiles;

namespace {

class InputMethodTest : public ::testing::Test {
 protected:
  void SetUp() override { common::SetExeDirForTesting(dir_.wpath()); }
  // The folder is global state; without the reset it would still point at this test's folder
  // afterwards.
  void TearDown() override { common::SetExeDirForTesting(L""); }

  // A manager over the given input methods (the first one is active).
  CInputMethodManage& Make(const std::vector<std::wstring>& names) {
    auto profiles = std::make_unique<MemoryInputProfiles>();
    for (size_t i = 0; i < names.size(); ++i) profiles->Add(names[i], i == 0);
    // Has to be taken before the move. The manager owns the profiles from then on, so mem_ is
    // valid only as long as manager_ keeps them.
    mem_ = profiles.get();
    manager_ = std::make_unique<CInputMethodManage>(std::move(profiles));
    // Succeeds for an empty list too, as the test with no names relies on.
    EXPECT_TRUE(manager_->InitInputMethod());
    return *manager_;
  }
  // The result of Find is used unchecked, so the name must be one that was given to Make.
  bool Enabled(const std::wstring& name) { return mem_->Find(name)->enabled; }
  bool Default(const std::wstring& name) { return mem_->Find(name)->isDefault; }
  std::string Log() { return testsupport::ReadFile(common::NativePath(common::LogFilePath(L"input.txt"))); }
  // Salt and IV are random, so the same text gives another value on each call; tests can compare
  // only what is decoded from it.
  std::string Protect(const std::string& plain) {
    std::string value;
    EXPECT_TRUE(tools::EncodeProtectedValue(plain, common::ProtectionKeys::FromSettings(), tools::RandomSalt(),
                                            tools::RandomIv(), &value));
    return value;
  }

  testsupport::TempDir dir_;
  MemoryInputProfiles* mem_ = nullptr;
  std::unique_ptr<CInputMethodManage> manager_;
};

}  // namespace

// No config.ini is written, so both lists fall back to one name. A method matches when its
// description contains that name: "微软拼音 2010" and "微软拼音 新体验" stay enabled, the other two are
// disabled.
TEST_F(InputMethodTest, MissingConfigAllowsOnlyTheFallbackAndMakesTheFirstDefault) {
  CInputMethodManage& m = Make({L"搜狗拼音输入法", L"微软拼音 2010", L"微软拼音 新体验", L"QQ五笔"});
  EXPECT_EQ(m.CurrentInputMethod(), L"搜狗拼音输入法");
  std::vector<std::wstring> allowed, defaults;
  CInputMethodManage::ReadInputConfig(&allowed, &defaults);
  EXPECT_EQ(allowed, std::vector<std::wstring>{L"微软拼音"});
  EXPECT_EQ(defaults, std::vector<std::wstring>{L"微软拼音"});

  EXPECT_TRUE(m.RunInputCheck());
  EXPECT_FALSE(Enabled(L"搜狗拼音输入法"));
  EXPECT_FALSE(Enabled(L"QQ五笔"));
  EXPECT_TRUE(Enabled(L"微软拼音 2010"));
  EXPECT_TRUE(Enabled(L"微软拼音 新体验"));
  EXPECT_TRUE(Default(L"微软拼音 2010"));
  EXPECT_EQ(mem_->setDefaultCalls(), 1) << "only the first match becomes default";
  EXPECT_EQ(m.CurrentInputMethod(), L"微软拼音 2010");
  EXPECT_EQ(m.DisabledInputMethods(), (std::vector<std::wstring>{L"搜狗拼音输入法", L"QQ五笔"}));
}

TEST_F(InputMethodTest, ProtectedConfigValuesAreDecodedAndBrokenOnesSkipped) {
  // Values in a field are separated by "|". The middle one was never encoded and is left out,
  // while its neighbours keep their order.
  testsupport::WriteFile(dir_.File("config.ini"), "[USE_INPUT]\nfield=" + Protect("智能拼音") + "|not-a-value|" +
                                                      Protect("五笔") + "\n[DEFAULT_INPUT]\nfield=" + Protect("五笔") +
                                                      "\n");
  CInputMethodManage& m = Make({L"智能拼音 Intelligent Pinyin", L"极点五笔", L"Rime"});
  std::vector<std::wstring> allowed, defaults;
  CInputMethodManage::ReadInputConfig(&allowed, &defaults);
  EXPECT_EQ(allowed, (std::vector<std::wstring>{L"智能拼音", L"五笔"}));
  EXPECT_EQ(defaults, std::vector<std::wstring>{L"五笔"});

  EXPECT_TRUE(m.RunInputCheck());
  EXPECT_TRUE(Enabled(L"智能拼音 Intelligent Pinyin"));
  // It is the first allowed method, but the default is chosen by its own list, which names only
  // 五笔.
  EXPECT_FALSE(Default(L"智能拼音 Intelligent Pinyin"));
  EXPECT_TRUE(Default(L"极点五笔"));
  EXPECT_FALSE(Enabled(L"Rime"));
}

TEST_F(InputMethodTest, ConfigValueIsCutAtTheReadBuffer) {
  // 3990 + 1 + 100 + 1 = 4092 characters before the second value: the 4096-character buffer
  // keeps only 3 of its characters, so it no longer decodes.
  std::string first = Protect("五笔"), second = Protect("拼音");
  // The count above holds only for encoded values of this length.
  ASSERT_EQ(first.size(), 100u);
  testsupport::WriteFile(dir_.File("config.ini"),
                         "[USE_INPUT]\nfield=" + std::string(3990, 'X') + "|" + first + "|" + second + "\n");
  std::vector<std::wstring> allowed, defaults;
  CInputMethodManage::ReadInputConfig(&allowed, &defaults);
  // The run of X does not decode either, so only the middle value is left.
  EXPECT_EQ(allowed, std::vector<std::wstring>{L"五笔"});
  // The file has no [DEFAULT_INPUT] section, and the fallback applies to that list alone.
  EXPECT_EQ(defaults, std::vector<std::wstring>{L"微软拼音"});
}

TEST_F(InputMethodTest, AllowedDefaultBecomesDefaultOnlyOnceAndFailuresAreLogged) {
  CInputMethodManage& m = Make({L"A拼音", L"B拼音", L"C拼音", L"其他"});
  mem_->entries()[0].failDefault = true;  // the first match refuses: the next one is taken
  mem_->entries()[3].failEnable = true;   // cannot be disabled: stays, logged
  bool ok = false;
  // The lists are passed in directly, so no config plays a part in this test.
  m.ChangeInputMethodEnable({L"拼音"}, {L"拼音"}, &ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(Default(L"A拼音"));
  EXPECT_TRUE(Default(L"B拼音"));
  EXPECT_FALSE(Default(L"C拼音"));
  // One refused call for A and one successful call for B; C matches as well but is not tried.
  EXPECT_EQ(mem_->setDefaultCalls(), 2);
  EXPECT_TRUE(Enabled(L"其他"));
  std::string log = Log();
  EXPECT_NE(log.find("fun[CInputMethodManage::ChangeInputMethodEnable],r:[1,0],name:[A拼音],err:["
                     "SetDefaultLanguageProfile failure]\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("name:[其他],err:[EnableLanguageProfile failure]"), std::string::npos);
  // A method that could not be disabled is not listed, as the list is what gets enabled again on
  // exit.
  EXPECT_TRUE(m.DisabledInputMethods().empty());
}

TEST_F(InputMethodTest, NoDefaultPossibleIsReportedAndLogged) {
  CInputMethodManage& m = Make({L"搜狗拼音输入法", L"微软拼音"});
  // Starts with the opposite of the expected value, so the check below proves that the call wrote
  // it.
  bool ok = true;
  m.ChangeInputMethodEnable({L"微软拼音"}, {L"五笔"}, &ok);
  EXPECT_FALSE(ok);
  // An allowed method stays enabled even though no default could be set.
  EXPECT_TRUE(Enabled(L"微软拼音"));
  EXPECT_NE(Log().find("fun[CInputMethodManage::ChangeInputMethodEnable],err:[没有可用的输入法设置]\r\n"),
            std::string::npos);
}

TEST_F(InputMethodTest, ExitEnablesEverythingDisabledAgainOnce) {
  CInputMethodManage& m = Make({L"搜狗拼音输入法", L"微软拼音", L"QQ五笔"});
  EXPECT_TRUE(m.RunInputCheck());
  ASSERT_EQ(m.DisabledInputMethods().size(), 2u);
  m.SetInputMethodEnable();
  for (const auto& e : mem_->entries()) EXPECT_TRUE(e.enabled) << common::WideToUtf8(e.profile.description);
  // The first call empties the list, which is why the second call below has nothing to enable.
  EXPECT_TRUE(m.DisabledInputMethods().empty());
  mem_->entries()[0].enabled = false;  // the user's own change after the exam is left alone
  m.SetInputMethodEnable();
  EXPECT_FALSE(mem_->entries()[0].enabled);
}

TEST_F(InputMethodTest, EmptyListAndMissingServiceAreLogged) {
  CInputMethodManage& m = Make({});
  bool ok = true;
  m.ChangeInputMethodEnable({L"微软拼音"}, {L"微软拼音"}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(Log().find("fun[CInputMethodManage::InitInputMethod],err:[输入法列表为空]\r\n"), std::string::npos);

  auto missing = std::make_unique<MemoryInputProfiles>();
  missing->SetAvailable(false);
  // Built by hand because Make expects InitInputMethod to succeed.
  CInputMethodManage none(std::move(missing));
  EXPECT_FALSE(none.InitInputMethod());
  EXPECT_NE(Log().find("fun:[CInputMethodManage::InitData],r:[-1,2052],err:[CoCreateInstance failur]\r\n"),
            std::string::npos);
}

// Holds only where the test cannot reach a running IBus daemon.
TEST_F(InputMethodTest, IBusWithoutDaemonReportsNoInputMethodsCleanly) {
  auto ibus = input::CreateIBusProfiles();
  EXPECT_FALSE(ibus->Available());
  std::vector<input::InputProfile> list;
  std::string error;
  // Listing without a daemon counts as success with an empty list, while the attempts to change a
  // method below return an error.
  EXPECT_EQ(ibus->ListEnabled(input::kLanguageChinesePrc, &list, &error), 0);
  EXPECT_TRUE(list.empty());
  input::InputProfile p;
  p.id = "libpinyin";
  EXPECT_NE(ibus->SetEnabled(p, false, &error), 0);
  EXPECT_NE(ibus->SetDefault(p, &error), 0);
}
