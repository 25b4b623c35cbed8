#pragma once
// Runs every login flow of the client off the GUI thread: the QR login (symbol, poll, account, IM
// login), the password logins (account with or without code, phone, third-login unit), the numeric
// code picture, the unit's exam-site address and the IM login on behalf of the browser. Each flow is
// a task on a worker thread; results go back only through CLoginUIControllerDelegate.
//
// Workers: QR, login (shared by the password logins, FinishQRLogin, RefreshCaptcha and
// RequestUnitLoginUrl), IM, and two spares that are never started. A new password login, unit
// address request or IM login first stops the worker of its kind (wait 500 ms, then the worker is
// cut off: it never reports again). StartQRLogin, FinishQRLogin and RefreshCaptcha replace the
// worker of their slot without waiting for it: the replaced worker runs to its end and still
// reports; StopLoginWork and the destructor stop those too.
//
// Threads: the operations are called on the GUI thread (by the coordinator); the delegate is
// called on the workers. The server calls go to the given CServicesApi, the IM login to the given
// IMLoginService, the QR poll's pauses to the given clock (the steady clock by default). Files: head pictures of QR
// scanners in <exe>/temp/<realname>.jpg, the code picture in <exe>/Temp/verify.png; logs logininfo.txt (name and user
// id, never a password) and loginc.txt (failed IM logins for the browser).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "login/CLoginUIControllerDelegate.h"
#include "login/IMLoginService.h"
#include "net/ServicesApi.h"
#include "common/WindowWorker.h"
#include "login/LoginService.h"

namespace login {

class CLoginUIController final : public LoginService {
 public:
  static constexpr const char* kClientId = "8821570";
  static constexpr const wchar_t* kQRPrompt = L"LumoPC客户端登录确认";
  // The QR poll's pause after an answer (1 s) and after the n-th failed poll in a row (a
  // transport failure, an error status, an unreadable answer): 1 s, 2 s, 4 s, 8 s, then 15 s,
  // each up to a quarter longer at random so that the clients of one exam do not come back
  // together. An answer starts again at 1 s.
  static constexpr int kQRPollPauseMs = 1000;
  static constexpr int kQRFailurePauseMaxMs = 15000;
  static int QRFailurePauseMs(int failures);

  // api, im and clock outlive the controller (and any worker it leaves behind).
  CLoginUIController(net::CServicesApi& api, IMLoginService& im, CLoginUIControllerDelegate* delegate = nullptr,
                     common::Clock& clock = common::Clock::Steady());
  ~CLoginUIController() override;
  CLoginUIController(const CLoginUIController&) = delete;
  CLoginUIController& operator=(const CLoginUIController&) = delete;

  // Null drops every later result.
  void SetDelegate(CLoginUIControllerDelegate* delegate) { shared_->delegate = delegate; }

  void StartQRLogin();
  void FinishQRLogin();
  void AccountLogin(const std::wstring& schoolId, bool thirdLogin, const std::wstring& name,
                    const std::wstring& password);
  void CodeLogin(const std::wstring& schoolId, bool thirdLogin, const std::wstring& name, const std::wstring& password,
                 const std::wstring& code);
  void PhoneLogin(bool thirdLogin, const std::wstring& phone, const std::wstring& password);
  // Only while no code picture is being fetched; otherwise nothing happens.
  void RefreshCaptcha();
  // Always true: the controller fetches it (LoginService).
  bool RequestUnitLoginUrl(const std::wstring& fid) override;
  // callerText goes to loginc.txt when the login fails.
  void RunEasemobLogin(const std::string& callerText);

  // Leaving the login stage (and shutdown): ends the QR poll, stops the QR, login and spare workers.
  void StopLoginWork();
  // Stops the IM worker, then logs the IM client out.
  void StopIMLogin();
  // Ends a running QR poll: QR stop set, the QR worker stopped (used before a code or phone
  // login and before a new QR login).
  void StopQRLogin();
  // StopLoginWork, then StopIMLogin (LoginService).
  void StopLoginWorkers() override {
    StopLoginWork();
    StopIMLogin();
  }

  bool CaptchaIdle() const { return shared_->captchaIdle.load(); }
  bool QRStopRequested() const { return shared_->qrStop.load(); }
  // True when no task of the controller runs (replaced ones included): every result that was
  // coming has been reported. GUI thread.
  bool Idle();

 private:
  using Slot = std::unique_ptr<common::WindowWorker>;
  using Context = common::WindowWorker::Context;
  using Work = std::function<void(Context&)>;
  enum class PasswordKind { Account, Code, Phone };

  // Stops the slot's worker, then starts work in it.
  void StartAfterStop(Slot& slot, Work work);
  // Leaves a running worker of the slot to finish on its own, then starts work in a new one.
  void StartReplacing(Slot& slot, Work work);
  void StopSlot(Slot& slot);
  void StopRetired();

  // What the tasks share with the controller. A worker that was cut off may outlive the
  // controller, so tasks hold this (never the controller itself); the delegate is cleared first.
  struct Shared {
    Shared(net::CServicesApi& a, IMLoginService& i, common::Clock& c) : api(a), im(i), clock(c) {}
    net::CServicesApi& api;
    IMLoginService& im;
    common::Clock& clock;
    std::atomic<CLoginUIControllerDelegate*> delegate{nullptr};
    std::atomic<bool> captchaIdle{true};
    std::atomic<bool> qrStop{false};
  };
  using SharedPtr = std::shared_ptr<Shared>;

  // Calls the delegate unless the worker was cut off (or the delegate is gone).
  template <typename F>
  static void Report(const SharedPtr& s, Context& ctx, F call) {
    ctx.Report([&] {
      if (CLoginUIControllerDelegate* d = s->delegate.load()) call(*d);
    });
  }

  static void QRTask(const SharedPtr& s, Context& ctx);
  static void QRPoll(const SharedPtr& s, const net::QRCodeInfo& info, Context& ctx);
  // Pauses ms on the clock; false when the QR poll was asked to stop meanwhile.
  static bool QRSleep(const SharedPtr& s, int ms, Context& ctx);

  static void QRFinishTask(const SharedPtr& s, Context& ctx);
  static void PasswordTask(const SharedPtr& s, PasswordKind kind, const std::wstring& schoolId, bool thirdLogin,
                           const std::wstring& name, const std::wstring& password, const std::wstring& code,
                           Context& ctx);
  static void CaptchaTask(const SharedPtr& s, Context& ctx);
  static void UnitAddressTask(const SharedPtr& s, const std::wstring& fid, Context& ctx);
  static void IMTask(const SharedPtr& s, const std::string& callerText, Context& ctx);
  // The IM login of the account; false with the IM error text.
  static bool IMLogin(const SharedPtr& s, const net::LoginUserRecord& user, std::wstring& error);

  SharedPtr shared_;
  std::mutex slotsMutex_;  // the slots and the replaced workers (GUI thread and destructor)
  Slot qrWorker_, loginWorker_, imWorker_, spareWorker1_, spareWorker2_;
  std::vector<Slot> retired_;
};

}  // namespace login
