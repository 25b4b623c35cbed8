// The coordinator on the proctor channel: a real prosody, the IM client set up by the
// coordinator before the IM login, and a proctor whose alerts open the alert window.
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <optional>

#include "common/Time.h"
#include "coordinator/CTavroWebExamSystemDlg.h"
#include "support/FakeIMLogin.h"
#include "im/CEMClientManage.h"
#include "support/FakeCoordinatorServices.h"
#include "support/kit/ModalGuard.h"
#include "../im/ImTestEnvironment.h"

using namespace ui;

namespace {

// GoogleTest owns the environment, sets it up before the first test and tears it down after the
// last. The variable exists so that the registration runs during static initialization.
auto* const g_env = ::testing::AddGlobalTestEnvironment(new imtest::ImEnvironment);

// Counts what the IM controller reports, then lets the coordinator's IM flow handle it.
class CountingDelegate : public im::CEasemobControllerDelegate {
 public:
  explicit CountingDelegate(ImFlow& flow) : flow_(flow) {}
  void OnCaptureCommand(std::string config) override { flow_.OnCaptureCommand(std::move(config)); }
  void OnAlertMessage(ui::AppAlertRecord alert) override {
    flow_.OnAlertMessage(std::move(alert));
    // Counted after the flow has handled the alert, so a test that sees the new count knows the
    // decision to show or drop it has been made.
    ++reported;
  }
  std::atomic<int> reported{0};

 private:
  // Borrowed from the coordinator, so no report may come through here once dlg is gone.
  ImFlow& flow_;
};

struct Shown {
  std::vector<ui::AppAlertRecord> alerts;
  int browsers = 0;
};

// Takes the place of a real window. Its final message tells the coordinator that it ended, which
// is what lets WindowOf() become null again.
class StandIn : public kit::Window {
 public:
  StandIn(int id, kit::Handle notify) : id_(id), notify_(notify) {}

 protected:
  void OnFinalMessage(kit::Handle) override { kit::PostMessage(notify_, WM_WINDOW_DESTROYED, id_); }

 private:
  int id_;
  kit::Handle notify_;
};

class CoordinatorImTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // IDW_TOP needs a maker too, because the coordinator opens it together with the face window.
    for (int id : {IDW_EXAM_BROWSER_URL, IDW_FACE_COLLECT, IDW_TOP}) {
      factory.Register(id, [this](const WindowRequest& r) {
        auto w = std::make_unique<StandIn>(r.id, r.notify);
        w->Create();
        if (r.id == IDW_EXAM_BROWSER_URL) shown.browsers++;
        return w;
      });
    }
    factory.Register(IDW_APP_ALERT, [this](const WindowRequest& r) {
      auto w = std::make_unique<StandIn>(r.id, r.notify);
      // The timer below keeps this handle rather than w, whose ownership passes to the caller on
      // return. The delayed close ends the modal run, which would otherwise last until the guard
      // fires.
      kit::Handle h = w->Create();
      if (auto* a = r.message->Get<ui::AppAlertRecord>()) shown.alerts.push_back(*a);
      // The candidate answers the alert.
      QTimer::singleShot(10, [h] { kit::PostMessage(h, kit::WM_CLOSE, 1); });
      return w;
    });
    dlg = std::make_unique<CTavroWebExamSystemDlg>(factory, fake.Services(), Controllers{clients, easemob, login});
    counting = std::make_unique<CountingDelegate>(dlg->flows().im);
    // The counter wraps the coordinator's IM flow, so it can only be installed once dlg exists,
    // and it must be in place before the login lets alerts arrive.
    easemob.SetDelegate(counting.get());
    dlg->Create();
    dlg->flows().im.OnBeforeIMLogin();
    std::string error;
    ASSERT_TRUE(im::CEMClientManage::GetInstance().Login(imtest::kCandidate, imtest::kCandidatePassword, error))
        << error;
    proctor.emplace(imtest::ImEnvironment::instance->Proctor());
    // Connected last, when the candidate is already logged in and can receive alerts.
    ASSERT_TRUE(proctor->Connect(&error)) << error;
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, so the proctor may still be empty here;
    // reset() accepts that.
    proctor.reset();
    dlg->Destroy();  // logs the IM client out and detaches the listeners
    dlg.reset();
  }
  // The title goes into the JSON unescaped, so it must not contain quotes or backslashes. A failed
  // ASSERT leaves only this helper, not the calling test.
  void SendAlert(const std::string& title) {
    std::string error;
    ASSERT_TRUE(proctor->SendAlert(
        imtest::kCandidate,
        "{\"alert\":{\"title\":\"" + title + "\",\"msg\":\"请注意\",\"okTitle\":\"知道了\"},\"data\":{\"id\":7}}",
        std::nullopt, &error))
        << error;
  }

  Shown shown;
  WindowFactory factory;
  testsupport::FakeCoordinatorServices fake;
  // One instance serves all tests, so each test has to log out again before the next one logs in.
  im::CEMClientManage& clients = im::CEMClientManage::GetInstance();
  im::CEasemobController easemob{clients, common::NowMillis};
  testsupport::FakeIMLogin imLogin;
  login::CLoginUIController login{net::CServicesApi::Instance(), imLogin};
  // Declared after the objects it is given, so it is destroyed before them.
  std::unique_ptr<CTavroWebExamSystemDlg> dlg;
  std::unique_ptr<CountingDelegate> counting;
  // The alert runs modally inside the coordinator: a failure there ends it at once.
  testsupport::ModalGuard guard{std::chrono::seconds(60)};
  std::optional<sim::Proctor> proctor;
};

}  // namespace

TEST_F(CoordinatorImTest, AlertOpensTheAlertWindowOverTheExamBrowser) {
  kit::PostMessage(dlg->handle(), WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0,
                   kit::MakePayload(std::wstring(L"http://x/")));
  // The browser must be live before the alert is sent, or the alert would be dropped.
  kit::ProcessPostedMessages();
  SendAlert("考试提醒");
  ASSERT_TRUE(testsupport::WaitFor([&] { return shown.alerts.size() == 1; }));
  EXPECT_EQ(shown.alerts[0].title, L"考试提醒");
  EXPECT_EQ(shown.alerts[0].content, L"请注意");
  EXPECT_EQ(shown.alerts[0].buttonText, L"知道了");
  EXPECT_EQ(shown.alerts[0].id, 7);
  // The maker records the alert while its window is still open; this waits for the simulated
  // answer to close it and for the coordinator to let go of it.
  ASSERT_TRUE(testsupport::WaitFor([&] { return dlg->WindowOf(IDW_APP_ALERT) == nullptr; }));
}

TEST_F(CoordinatorImTest, AlertIsDroppedWithoutBrowserOrDuringFaceCollection) {
  SendAlert("no browser");
  // An empty alert list alone could mean that the message is still on its way. The count shows
  // that it arrived and was handled before the browser opens.
  ASSERT_TRUE(testsupport::WaitFor([&] { return counting->reported == 1; }));
  kit::PostMessage(dlg->handle(), WM_OPEN_WINDOW, IDW_EXAM_BROWSER_URL, 0,
                   kit::MakePayload(std::wstring(L"http://x/")));
  kit::PostMessage(dlg->handle(), WM_OPEN_WINDOW, IDW_FACE_COLLECT);
  kit::ProcessPostedMessages();
  SendAlert("face window open");
  ASSERT_TRUE(testsupport::WaitFor([&] { return counting->reported == 2; }));
  // Runs whatever the flow may have posted, so that an alert window still waiting in the queue
  // would show up in the check below.
  kit::ProcessPostedMessages();
  EXPECT_TRUE(shown.alerts.empty());
  kit::SendMessage(dlg->HandleOf(IDW_FACE_COLLECT), kit::WM_CLOSE);
  // Delivers the face window's end notice, after which alerts are let through again.
  kit::ProcessPostedMessages();
  SendAlert("after");
  ASSERT_TRUE(testsupport::WaitFor([&] { return !shown.alerts.empty(); }));
  // Exactly one: the two earlier alerts were discarded, not kept for later.
  ASSERT_EQ(shown.alerts.size(), 1u);
  EXPECT_EQ(shown.alerts[0].title, L"after");
}
