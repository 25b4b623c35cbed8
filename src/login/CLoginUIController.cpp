#include "login/CLoginUIController.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "common/DebugSwitches.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "login/CFirewallVerifyController.h"
#include "login/QRCodeBuilder.h"

namespace login {
namespace {

constexpr const char* kPollFunction = "CLoginUIController::QRCodeStatusListen";

// The scanner's realname comes from the server: as a file name it must not leave the temp folder,
// so path separators and the names "." and ".." are replaced.
std::wstring HeadPicturePath(const std::wstring& realname) {
  std::wstring name = realname;
  for (wchar_t& c : name)
    if (c == L'/' || c == L'\\' || c == L'\0') c = L'_';
  if (name == L"." || name == L"..") name = L"_";
  // The account's own folder (the program folder is read-only for a candidate); the scanner's
  // picture is personal, so the folder is private.
  const std::wstring folder = common::GetCommonAppDataDir() + L"temp/";
  common::MakePrivateDirs(folder);
  return folder + name + L".jpg";
}

}  // namespace

CLoginUIController::CLoginUIController(net::CServicesApi& api, IMLoginService& im, CLoginUIControllerDelegate* delegate,
                                       common::Clock& clock)
    : shared_(std::make_shared<Shared>(api, im, clock)) {
  shared_->delegate = delegate;
}

CLoginUIController::~CLoginUIController() {
  shared_->delegate = nullptr;
  StopLoginWork();
  std::lock_guard<std::mutex> lock(slotsMutex_);
  StopSlot(imWorker_);
}

bool CLoginUIController::Idle() {
  std::lock_guard<std::mutex> lock(slotsMutex_);
  for (const Slot* slot : {&qrWorker_, &loginWorker_, &imWorker_, &spareWorker1_, &spareWorker2_})
    if (*slot && (*slot)->Running()) return false;
  for (const Slot& slot : retired_)
    if (slot->Running()) return false;
  return true;
}

void CLoginUIController::StopSlot(Slot& slot) {
  if (slot) slot->Stop();
  slot.reset();
}

void CLoginUIController::StopRetired() {
  for (Slot& s : retired_) StopSlot(s);
  retired_.clear();
}

void CLoginUIController::StartAfterStop(Slot& slot, Work work) {
  std::lock_guard<std::mutex> lock(slotsMutex_);
  StopSlot(slot);
  slot = std::make_unique<common::WindowWorker>();
  slot->Start(std::move(work));
}

void CLoginUIController::StartReplacing(Slot& slot, Work work) {
  std::lock_guard<std::mutex> lock(slotsMutex_);
  // Workers that were replaced earlier and have ended since are released.
  for (auto it = retired_.begin(); it != retired_.end();) {
    if ((*it)->Running()) {
      ++it;
    } else {
      (*it)->Stop();
      it = retired_.erase(it);
    }
  }
  if (slot && slot->Running()) retired_.push_back(std::move(slot));
  StopSlot(slot);  // an ended worker: joins at once
  slot = std::make_unique<common::WindowWorker>();
  slot->Start(std::move(work));
}

// ---------------------------------------------------------------- operations

void CLoginUIController::StartQRLogin() {
  shared_->qrStop.exchange(false);
  StartReplacing(qrWorker_, [s = shared_](Context& ctx) { QRTask(s, ctx); });
}

void CLoginUIController::FinishQRLogin() {
  StartReplacing(loginWorker_, [s = shared_](Context& ctx) { QRFinishTask(s, ctx); });
}

void CLoginUIController::AccountLogin(const std::wstring& schoolId, bool thirdLogin, const std::wstring& name,
                                      const std::wstring& password) {
  StartAfterStop(loginWorker_, [=, s = shared_](Context& ctx) {
    PasswordTask(s, PasswordKind::Account, schoolId, thirdLogin, name, password, L"", ctx);
  });
}

void CLoginUIController::CodeLogin(const std::wstring& schoolId, bool thirdLogin, const std::wstring& name,
                                   const std::wstring& password, const std::wstring& code) {
  StartAfterStop(loginWorker_, [=, s = shared_](Context& ctx) {
    PasswordTask(s, PasswordKind::Code, schoolId, thirdLogin, name, password, code, ctx);
  });
}

void CLoginUIController::PhoneLogin(bool thirdLogin, const std::wstring& phone, const std::wstring& password) {
  StartAfterStop(loginWorker_, [=, s = shared_](Context& ctx) {
    PasswordTask(s, PasswordKind::Phone, L"", thirdLogin, phone, password, L"", ctx);
  });
}

void CLoginUIController::RefreshCaptcha() {
  bool idle = true;
  if (!shared_->captchaIdle.compare_exchange_strong(idle, false)) return;  // a fetch is running
  StartReplacing(loginWorker_, [s = shared_](Context& ctx) { CaptchaTask(s, ctx); });
}

bool CLoginUIController::RequestUnitLoginUrl(const std::wstring& fid) {
  StartAfterStop(loginWorker_, [=, s = shared_](Context& ctx) { UnitAddressTask(s, fid, ctx); });
  return true;
}

void CLoginUIController::RunEasemobLogin(const std::string& callerText) {
  StartAfterStop(imWorker_, [=, s = shared_](Context& ctx) { IMTask(s, callerText, ctx); });
}

void CLoginUIController::StopLoginWork() {
  shared_->qrStop.exchange(true);
  {
    std::lock_guard<std::mutex> lock(slotsMutex_);
    StopSlot(qrWorker_);
    StopSlot(loginWorker_);
    StopSlot(spareWorker1_);
    StopSlot(spareWorker2_);
    StopRetired();
  }
  shared_->captchaIdle = true;
  shared_->qrStop.exchange(true);
}

void CLoginUIController::StopIMLogin() {
  {
    std::lock_guard<std::mutex> lock(slotsMutex_);
    StopSlot(imWorker_);
  }
  shared_->im.Logout();
}

void CLoginUIController::StopQRLogin() {
  shared_->qrStop.exchange(true);
  std::lock_guard<std::mutex> lock(slotsMutex_);
  StopSlot(qrWorker_);
}

// ---------------------------------------------------------------- QR login

void CLoginUIController::QRTask(const SharedPtr& s, Context& ctx) {
  net::QRCodeInfo info;
  net::StatusResult answer;
  std::wstring error, message;
  QRCodeBitmap bitmap;
  if (!s->api.GetQRCodeDetail(kQRPrompt, kClientId, info, answer, error)) {
    message = L"无法获取到二维码\r\n请检查你的网络连接";
  } else if (!answer.ok) {
    message = L"无法获取到二维码";
  } else if (!QRCodeBuilder::Build(info.content, &bitmap)) {
    message = L"生成二维码数据失败";
  }
  if (!message.empty()) {
    Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnQRCodeError(net::StatusResult{false, message}); });
    return;
  }
  Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnQRCodeImage(bitmap); });
  QRPoll(s, info, ctx);
}

int CLoginUIController::QRFailurePauseMs(int failures) {
  int pause = kQRPollPauseMs;
  for (int i = 1; i < failures && pause < kQRFailurePauseMaxMs; ++i) pause *= 2;
  pause = std::min(pause, kQRFailurePauseMaxMs);
  // Up to a quarter more, so that clients that failed together do not come back together.
  thread_local std::minstd_rand spread(std::random_device{}());
  return pause + static_cast<int>(spread() % static_cast<unsigned>(pause / 4 + 1));
}

bool CLoginUIController::QRSleep(const SharedPtr& s, int ms, Context& ctx) {
  return s->clock.Pause(std::chrono::milliseconds(ms), [&] { return s->qrStop.load() || ctx.StopRequested(); });
}

void CLoginUIController::QRPoll(const SharedPtr& s, const net::QRCodeInfo& info, Context& ctx) {
  net::CServicesApi& api = s->api;
  std::wstring realname, headPicture;
  bool headSaved = false;
  int failures = 0;
  while (!s->qrStop.load() && !ctx.StopRequested()) {
    net::QRCodeState state;
    std::wstring error;
    if (!api.QRCodeStatusListen(info.qrid, info.qrenc, kClientId, state, error)) {
      // Network trouble never ends the poll, but every client of an exam asks the same server:
      // a failing one is asked less and less often, never faster than a healthy one.
      QRSleep(s, QRFailurePauseMs(++failures), ctx);
      continue;
    }
    failures = 0;
    if (s->qrStop.load()) return;
    if (state.type == 3 && !headSaved) {
      if (!state.photourl.empty()) {
        std::wstring path = HeadPicturePath(state.realname);
        std::wstring downloadError;
        if (api.HeadPicDownloadEx(state.photourl, path, downloadError)) {
          headPicture = path;
          headSaved = true;
        } else {
          common::DebugEcho(
              common::FormatNarrow("func:[%s],url:[%s],头像下载失败\r\n", kPollFunction, state.photourl.c_str()));
        }
      } else {
        common::DebugEcho(
            common::FormatNarrow("func:[%s],qrstatus:[%d],头像下载地址为空\r\n", kPollFunction, state.type));
      }
      if (s->qrStop.load()) return;
    }
    if (realname.empty()) realname = state.realname;
    state.realname = realname;
    state.headPicPath = headPicture;
    Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnQRCodeState(state); });
    if (state.status || state.type == 1 || state.type == 4 || state.type == -1) return;
    QRSleep(s, kQRPollPauseMs, ctx);
  }
}

void CLoginUIController::QRFinishTask(const SharedPtr& s, Context& ctx) {
  net::LoginUserRecord user;
  net::StatusResult status;
  std::wstring error;
  if (!s->api.GetLoginUserInfo(user, status, error)) {
    user.userId = -1;
    status = net::StatusResult{false, error};
  } else {
    Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnBeforeIMLogin(); });
    std::wstring imError;
    if (!IMLogin(s, user, imError)) status = net::StatusResult{false, imError};
  }
  if (status.ok) {
    Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnLoginUser(user); });
  }
  Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnQRLoginResult(status); });
}

// ---------------------------------------------------------------- password logins

void CLoginUIController::PasswordTask(const SharedPtr& s, PasswordKind kind, const std::wstring& schoolId,
                                      bool thirdLogin, const std::wstring& name, const std::wstring& password,
                                      const std::wstring& code, Context& ctx) {
  net::CServicesApi& api = s->api;
  net::LoginUserRecord user;
  net::VerifyRequest verify;
  std::wstring error;
  bool called = false;
  switch (kind) {
    case PasswordKind::Account:
      called = api.AccountLogin(name, password, schoolId, thirdLogin, user, verify, error);
      break;
    case PasswordKind::Code:
      called = api.CodeLogin(name, password, code, schoolId, thirdLogin, user, verify, error);
      break;
    case PasswordKind::Phone:
      called = api.PhoneLogin(name, password, thirdLogin, user, verify, error);
      break;
  }
  common::WriteLog(L"logininfo.txt",
                   common::FormatNarrow("uname:[%s],name:[%s],uid:[%d]\r\n", common::WideToAnsi(name).c_str(),
                                        common::WideToAnsi(user.name).c_str(), user.userId));
  net::StatusResult status;
  if (!called) {
    status = net::StatusResult{false, error};
  } else if (verify.needVerify) {
    // The login window waits for the verification window; no result now.
    Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnVerifyRequired(verify); });
    return;
  } else {
    if (user.name.empty()) user.name = name;
    net::LoginUserRecord account;
    net::StatusResult accountStatus;
    if (!api.GetLoginUserInfoForEasemob(account, accountStatus, error)) {
      status = net::StatusResult{false, error};
    } else {
      user.imUserName = account.imUserName;
      user.imPassword = account.imPassword;
      Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnBeforeIMLogin(); });
      std::wstring imError;
      status = IMLogin(s, user, imError) ? net::StatusResult{true, accountStatus.message}
                                         : net::StatusResult{false, imError};
    }
  }
  if (status.ok) {
    Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnLoginUser(user); });
  }
  Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnPasswordLoginResult(status); });
}

bool CLoginUIController::IMLogin(const SharedPtr& s, const net::LoginUserRecord& user, std::wstring& error) {
  std::string imError;
  if (s->im.Login(user.imUserName, user.imPassword, imError)) return true;
  error = common::AnsiToWide(imError);
  return false;
}

// ---------------------------------------------------------------- code picture, address, IM

void CLoginUIController::CaptchaTask(const SharedPtr& s, Context& ctx) {
  // The same file as the verification window's (CFirewallVerifyController::PicturePath).
  std::wstring path = CFirewallVerifyController::PicturePath();
  std::wstring error;
  if (!s->api.GetYzmInfo(path, error) || !common::FileExists(path)) path.clear();
  Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnCaptchaImage(path); });
  s->captchaIdle = true;
}

void CLoginUIController::UnitAddressTask(const SharedPtr& s, const std::wstring& fid, Context& ctx) {
  UnitLoginUrlResult result;
  result.ok = s->api.GetNewLoginUrl(fid, result.address, result.message);
  Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnUnitLoginUrl(result); });
}

void CLoginUIController::IMTask(const SharedPtr& s, const std::string& callerText, Context& ctx) {
  net::LoginUserRecord user;
  net::StatusResult status;
  std::wstring error;
  bool ok = s->api.GetLoginUserInfoForEasemob2(user, status, error);
  if (ok) {
    Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnBeforeIMLogin(); });
    ok = IMLogin(s, user, error);
    if (ok) {
      Report(s, ctx, [&](CLoginUIControllerDelegate& d) { d.OnLoginUser(user); });
      return;
    }
  }
  common::WriteLog(
      L"loginc.txt",
      common::FormatNarrow("fun:[%s],json:[%s],uid:[%d],uname;[%s],err:[%s]\r\n", "CLoginUIController::RunEasemobLogin",
                           common::Utf8ToAnsi(callerText).c_str(), user.userId, common::WideToAnsi(user.name).c_str(),
                           common::WideToAnsi(error).c_str()));
}

}  // namespace login
