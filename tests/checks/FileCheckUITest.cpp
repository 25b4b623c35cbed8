#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "checks/CFileCheckUI.h"
#include "platform/kit/Window.h"
#include "support/TestSupport.h"
#include "ui/WindowIds.h"

using namespace checks;

namespace {

struct Owner : kit::Window, CFileCheckUIDelegate {
  std::vector<int> finished;
  std::vector<std::uintptr_t> destroyed;
  std::intptr_t HandleMessage(kit::Message& msg) override {
    if (msg.id == ui::WM_WINDOW_DESTROYED) destroyed.push_back(msg.wParam);
    return 0;
  }
  void OnFileCheckFinished(int faultCount) override { finished.push_back(faultCount); }
};

bool Visible(kit::SkinWindow& w, const wchar_t* name) {
  kit::Control* c = w.FindControl(name);
  return c && c->IsVisibleInTree();
}

void MakeStartupFiles(const testsupport::TempDir& dir) {
  for (const FileRule& rule : StartupFileRules()) {
    if (rule.name == L"models") ::mkdir(dir.File("models").c_str(), 0755);
    else testsupport::WriteFile(dir.File(std::string(rule.name.begin(), rule.name.end())), "x");
  }
}

}  // namespace

TEST(FileCheckUI, CompleteInstallationReportsZeroAtOnce) {
  testsupport::TempDir dir;
  MakeStartupFiles(dir);
  Owner owner;
  owner.Create();
  CFileCheckUI window(&owner, dir.wpath());
  ASSERT_NE(window.Create(owner.handle()), 0u);
  EXPECT_TRUE(Visible(window, L"init_vlayout"));
  ASSERT_TRUE(testsupport::WaitFor([&] { return !owner.finished.empty(); }));
  EXPECT_EQ(owner.finished, std::vector<int>{0});
  EXPECT_FALSE(Visible(window, L"err_vlayout"));
}

TEST(FileCheckUI, FaultsAreListedInRuleOrderUntilOk) {
  testsupport::TempDir dir;
  MakeStartupFiles(dir);
  testsupport::WriteFile(dir.File("port.ini"), "[URL]\nHost=h\n[PORT]\nPort=\n[PATH]\nPath=/p\n");
  std::vector<FileRule> rules = StartupFileRules();
  ::unlink(dir.File("dummy_cmd").c_str());
  ::unlink(dir.File("libHwStamp.so").c_str());
  rules.push_back({L"port.ini", kServerAddress});
  rules.push_back({L"port.ini", 9});
  Owner owner;
  owner.Create();
  CFileCheckUI window(&owner, dir.wpath(), rules);
  ASSERT_NE(window.Create(owner.handle()), 0u);
  ASSERT_TRUE(testsupport::WaitFor([&] { return Visible(window, L"err_vlayout"); }));
  EXPECT_FALSE(Visible(window, L"init_vlayout"));
  EXPECT_TRUE(owner.finished.empty());
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.GetClientRect().size(), QSize(800, 600));
  EXPECT_TRUE(window.FindControl(L"check_ok_btn")->HasHandCursor());

  auto* list = window.Find<kit::List>(L"errinfo_list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 4);
  const std::pair<std::wstring, std::wstring> expected[] = {{L"libHwStamp.so", L"文件丢失"},
                                                            {L"dummy_cmd", L"文件丢失"},
                                                            {L"port.ini", L"文件损坏"},
                                                            {L"port.ini", L"文件检测方式错误"}};
  for (int i = 0; i < 4; ++i) {
    kit::Control* row = list->GetItemAt(i);
    EXPECT_EQ(row->FindControl(L"file_name_label")->GetText(), expected[i].first) << i;
    EXPECT_EQ(row->FindControl(L"errinfo_label")->GetText(), expected[i].second) << i;
  }
  ASSERT_TRUE(window.Find<kit::Button>(L"check_ok_btn")->Activate());
  EXPECT_EQ(owner.finished, std::vector<int>{4});
}

TEST(FileCheckUI, ClosingMidCheckPostsNothing) {
  testsupport::TempDir dir;
  // A configuration file that is a FIFO: reading it blocks the worker inside the file system
  // until the test writes to it.
  std::string fifo = dir.File("blocking.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Owner owner;
  owner.Create();
  auto window = std::make_unique<CFileCheckUI>(
      &owner, dir.wpath(), std::vector<FileRule>{{L"blocking.ini", kServerAddress}, {L"gone.dll", 0}});
  ASSERT_NE(window->Create(owner.handle()), 0u);
  int writer = -1;
  ASSERT_TRUE(testsupport::WaitFor([&] {  // succeeds once the worker has the FIFO open
    writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    return writer >= 0;
  }));
  window->Close(1);
  ASSERT_TRUE(testsupport::WaitFor([&] { return !owner.destroyed.empty(); }));
  EXPECT_EQ(owner.destroyed, std::vector<std::uintptr_t>{ui::IDW_FILE_CHECK});
  window.reset();
  const char text[] = "[URL]\nHost=h\n";
  EXPECT_GT(::write(writer, text, sizeof text - 1), 0);
  ::close(writer);  // the orphaned worker reads on, sees the cancel flag and stops
  testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(owner.finished.empty());
}
