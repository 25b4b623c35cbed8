// The very first start on a machine: no IM data folder yet. The wipe writes its one line and the
// client set-up goes on; two IM logins in one run both work, the second on a fresh client.
#include <gtest/gtest.h>

#include "ImTestEnvironment.h"
#include "im/CEMClientManage.h"

namespace {

auto* const g_env = ::testing::AddGlobalTestEnvironment(new imtest::ImEnvironment);

TEST(FirstStartTest, MissingFolderOneLineThenTwoLogins) {
  using imtest::ImEnvironment;
  ASSERT_FALSE(common::FileExists(common::Utf8ToWide(ImEnvironment::instance->appData + "EasemobDemo")));
  im::CEMClientManage& manage = im::CEMClientManage::GetInstance();

  std::string log = ImEnvironment::LogText(L"myEasemob.txt");
  std::string expected =
      "fun:[CEMClientManage::DeleteAllEasemobFile],path:[" + ImEnvironment::instance->appData + "EasemobDemo/]\r\n";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  EXPECT_EQ(log.find("fun:"), log.rfind("fun:")) << "exactly one line: " << log;

  ASSERT_TRUE(manage.InitEMClient());
  chat::ChatClientPtr first = manage.GetClient();
  std::string error;
  ASSERT_TRUE(manage.Login(imtest::kCandidate, imtest::kCandidatePassword, error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(common::FileExists(common::Utf8ToWide(ImEnvironment::instance->appData + "EasemobDemo/chat.log")));

  std::weak_ptr<chat::ChatClient> weakFirst = first;
  first.reset();
  ASSERT_TRUE(manage.InitEMClient());
  EXPECT_TRUE(weakFirst.expired()) << "the first client is released by the second set-up";
  ASSERT_TRUE(manage.Login(imtest::kCandidate, imtest::kCandidatePassword, error)) << error;
  EXPECT_TRUE(manage.GetClient()->isLoggedIn());
  EXPECT_EQ(ImEnvironment::LogText(L"myEasemob.txt"), log) << "nothing else was written";
}

}  // namespace
