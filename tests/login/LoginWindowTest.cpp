// The login window driven through the kit by control name, with a delegate that records what the
// window asks for: validation, keyboard movement, the messages the coordinator posts, the QR area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "common/Paths.h"
#include "common/Strings.h"
#include "login/CLoginUI.h"
#include "login/CQRCodeUI.h"
#include "login/QRCodeBuilder.h"
#include "support/kit/SkinTestDriver.h"
#include "support/TestSupport.h"
#include "ui/WindowIds.h"

namespace {

using namespace kit;
using namespace login;

// calls and args grow together in Add, so one index describes the same call in both. Nothing but
// Add may touch them separately, except a test that replaces the whole recorder.
struct Recorder : CLoginUIDelegate {
  virtual ~Recorder() = default;
  std::vector<std::string> calls;
  std::vector<std::vector<std::wstring>> args;
  void Add(const char* op, std::vector<std::wstring> a = {}) {
    calls.push_back(op);
    args.push_back(std::move(a));
  }
  void OnAccountLogin(const std::wstring& n, const std::wstring& p) override { Add("OnAccountLogin", {n, p}); }
  void OnCodeLogin(const std::wstring& n, const std::wstring& p, const std::wstring& c) override {
    Add("OnCodeLogin", {n, p, c});
  }
  void OnPhoneLogin(const std::wstring& n, const std::wstring& p) override { Add("OnPhoneLogin", {n, p}); }
  void OnRefreshCaptcha() override { Add("OnRefreshCaptcha"); }
  // The flag becomes part of the recorded name, so Count tells a restart with stop from one
  // without it.
  void OnRestartQRLogin(bool stop) override { Add(stop ? "OnRestartQRLogin(true)" : "OnRestartQRLogin(false)"); }
  void OnQuit() override { Add("OnQuit"); }
  void OnLoginWindowInit() override { Add("OnLoginWindowInit"); }
  void OnQRConfirmed() override { Add("OnQRConfirmed"); }
  int Count(const std::string& op) const { return static_cast<int>(std::count(calls.begin(), calls.end(), op)); }
  // Searches from the end, so the latest call of that name wins. The test before the decrement
  // keeps the unsigned index from wrapping when nothing was recorded; the result is then an empty
  // list, which differs from a login with empty strings.
  std::vector<std::wstring> LastArgs(const std::string& op) const {
    for (size_t i = calls.size(); i-- > 0;)
      if (calls[i] == op) return args[i];
    return {};
  }
};

// Each test gets its own notify window, recorder and login window. The window holds a pointer to
// rec, and w is declared after rec, so it is destroyed first.
class LoginWindow : public ::testing::Test {
 protected:
  void Open(bool third = false, bool showQR = false) {
    notify.Create();
    w = std::make_unique<CLoginUI>();
    // Delegate and settings go in before creation, because the window already reports to its
    // delegate while Open runs; the first test finds two calls right after it.
    w->SetDelegate(&rec);
    w->SetSchoolName(L"示例师范大学");
    w->SetThirdLogin(third);
    w->SetShowQR(showQR);
    ASSERT_NE(w->CreateCentered(ui::IDW_LOGIN, L"LoginUI", L"UserLogin.xml", notify.handle(), L""), 0u);
    // Settles the geometry and runs pending Qt events, so tests can read positions or grab pixels
    // at once.
    w->Relayout();
    QApplication::processEvents();
  }
  void TearDown() override {
    // w is null when a test never got as far as Open. The tests that loop over cases have already
    // destroyed their last window, so Destroy runs on it a second time here.
    if (w) w->Destroy();
    notify.Destroy();
  }
  // Posts a message with its payload and lets the window handle it.
  template <typename T>
  void Post(unsigned id, T payload, std::intptr_t lParam = 0) {
    // The message is queued and then processed before the helper returns, so a test can check the
    // outcome on its next line.
    PostMessage(w->handle(), id, 0, lParam, MakePayload(std::move(payload)));
    ProcessPostedMessages();
  }
  void PostPlain(unsigned id, std::intptr_t lParam = 0) {
    PostMessage(w->handle(), id, 0, lParam);
    ProcessPostedMessages();
  }
  Control* C(const wchar_t* name) { return w->FindControl(name); }
  std::wstring Text(const wchar_t* name) { return C(name)->GetText(); }
  bool Shown(const wchar_t* name) { return C(name)->IsVisibleInTree(); }
  bool Enabled(const wchar_t* name) { return C(name)->IsEnabled(); }
  // Yields an empty name when no control has the focus, so a failed expectation prints a text
  // instead of dereferencing null.
  std::wstring Focus() { return w->GetFocus() ? w->GetFocus()->GetName() : L""; }
  void Type(const wchar_t* name, const std::wstring& text) { C(name)->SetText(text); }
  // An empty path is enough to count as an arrived picture: it enables the login button, without
  // any file on disk.
  void PictureArrived() { Post(WM_LOGIN_CAPTCHA_IMAGE, std::wstring()); }

  Window notify;
  Recorder rec;
  std::unique_ptr<CLoginUI> w;
};

TEST_F(LoginWindow, InitShowsTheSchoolAsksForACodeAndHidesTheQRColumn) {
  Open();
  EXPECT_EQ(Text(L"fid_name_label"), L"示例师范大学");
  EXPECT_EQ(C(L"fid_name_label")->GetToolTip(), L"示例师范大学");
  // The order counts too: the request for a code picture comes before the report that the window
  // is initialised.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"OnRefreshCaptcha", "OnLoginWindowInit"}));
  EXPECT_FALSE(Enabled(L"userLoginBtn"));
  EXPECT_FALSE(Enabled(L"yzm_btn"));
  EXPECT_FALSE(Shown(L"scan_column"));
  // The name box needs the wider inset because its mark is drawn there; the code box has no mark
  // and makes do with 20.
  EXPECT_EQ(w->Find<Edit>(L"uname_redit")->GetTextPadding().left, 50);
  EXPECT_EQ(w->Find<Edit>(L"yzm_redit")->GetTextPadding().left, 20);

  testsupport::TempDir dir;
  std::string png = dir.File("code.png");
  // The bytes need not be an image: the expectations look at the path the button takes over, and
  // that only requires the file to exist.
  testsupport::WriteFile(png, "not really a picture");
  Post(WM_LOGIN_CAPTCHA_IMAGE, common::Utf8ToWide(png));
  EXPECT_TRUE(Enabled(L"userLoginBtn"));
  EXPECT_TRUE(Enabled(L"yzm_btn"));
  EXPECT_EQ(C(L"yzm_btn")->GetBkImage(), common::Utf8ToWide(png));
  // A path without a file behind it must not end up on the button; the fallback picture takes its
  // place.
  Post(WM_LOGIN_CAPTCHA_IMAGE, std::wstring(dir.wpath() + L"missing.png"));
  EXPECT_EQ(C(L"yzm_btn")->GetBkImage(), L"re_button.png");
}

// What the window looks like with the insets it gives its boxes: each box's line (cue text and
// typed text) in the middle of the box, not low; the room the left inset leaves before the name
// and password carries the box's mark; the code picture in a frame like the box beside it.
TEST_F(LoginWindow, CueTextsSitInTheMiddleOfTheirBoxesBesideTheirMarks) {
  Open();
  const QImage picture = w->widget()->grab().toImage();
  for (const wchar_t* name : {L"uname_redit", L"pwd_redit", L"yzm_redit"}) {
    auto* edit = w->Find<Edit>(name);
    ASSERT_NE(edit, nullptr);
    const QRect box = edit->GetPos();
    // The editor's geometry is relative to its box, so it is shifted by the box's corner before
    // the two centres are compared in window coordinates.
    const QRect line = edit->editor()->geometry().translated(box.topLeft());
    // Three pixels of play allow for rounding and font metrics, yet still catch a line that sits
    // visibly low.
    EXPECT_LE(std::abs(line.center().y() - box.center().y()), 3)
        << common::WideToUtf8(name) << ": line " << line.top() << "-" << line.bottom() << " in box " << box.top() << "-"
        << box.bottom();
    // The code box carries no mark, so the pixel count below would find nothing in it.
    if (std::wstring(name) == L"yzm_redit") continue;
    // The mark: pixels of another colour than the box's own in the left inset's middle.
    const QRgb fill = picture.pixel(box.left() + 8, box.center().y());
    // Counts pixels that differ from the fill colour sampled 8 pixels in. The scan covers 34
    // columns and leaves out 10 rows at either end, which keeps the box's frame from counting as a
    // mark. A box from 100 to 139 is scanned on rows 110 to 128, 646 pixels in all.
    int marked = 0;
    for (int x = box.left() + 12; x < box.left() + 46; ++x)
      for (int y = box.top() + 10; y < box.bottom() - 10; ++y) marked += picture.pixel(x, y) != fill;
    EXPECT_GT(marked, 30) << common::WideToUtf8(name) << ": the left inset is empty";
  }
  Control* code = C(L"yzm_redit");
  Control* codePicture = C(L"yzm_btn");
  // Top and height are compared separately, since the picture may differ from the box in width and
  // left edge.
  EXPECT_EQ(codePicture->GetPos().top(), code->GetPos().top());
  EXPECT_EQ(codePicture->GetPos().height(), code->GetPos().height());
  EXPECT_GT(codePicture->GetBorderSize(), 0) << "the code picture has no frame";
}

TEST_F(LoginWindow, ThirdLoginHidesTheCodeRowAndSubmitsWithoutCode) {
  Open(true);
  // With no code row there is no picture to wait for, so the click below works without
  // PictureArrived.
  EXPECT_EQ(rec.Count("OnRefreshCaptcha"), 0);
  EXPECT_FALSE(Shown(L"yzm_hlayout"));
  EXPECT_FALSE(Shown(L"yzm_space_hlayout"));
  EXPECT_EQ(C(L"fid_detail_layout")->GetFixedHeight(), 120);
  Type(L"uname_redit", L"student1");
  Type(L"pwd_redit", L"Passw0rd!");
  SimulateClick(*w, L"userLoginBtn");
  // This mode has no callback of its own: it goes through OnCodeLogin with an empty code, where
  // the normal mode refuses an empty code.
  EXPECT_EQ(rec.LastArgs("OnCodeLogin"), (std::vector<std::wstring>{L"student1", L"Passw0rd!", L""}));
}

// One refused entry. phone chooses the tab and thereby which pair of boxes a and b fill; third
// goes to Open; code is typed only on the name tab.
struct EmptyCase {
  const char* label;
  bool phone, third;
  std::wstring a, b, code;  // name/phone, password, code
  std::wstring message;     // empty: submitted
  const wchar_t* focus;
};

TEST_F(LoginWindow, EmptyAndBlankFieldsAreRefusedWithTheirTextAndFocus) {
  const EmptyCase cases[] = {
      {"no name", false, false, L"", L"pw", L"1234", L"用户名不能为空！", L"uname_redit"},
      {"no password", false, false, L"n", L"", L"1234", L"密码不能为空！", L"pwd_redit"},
      {"no code", false, false, L"n", L"pw", L"", L"验证码不能为空！", L"yzm_redit"},
      {"blank name", false, false, L" \t ", L"pw", L"1234", L"用户名不能为空！", L"uname_redit"},
      {"blank password", false, false, L"n", L"\t", L"1234", L"密码不能为空！", L"pwd_redit"},
      {"blank code", false, false, L"n", L"pw", L"  ", L"验证码不能为空！", L"yzm_redit"},
      {"third: no name", false, true, L"", L"pw", L"", L"用户名不能为空！", L"uname_redit"},
      {"third: blank password", false, true, L"n", L" \t", L"", L"密码不能为空！", L"pwd_redit"},
      {"phone: no phone", true, false, L"", L"pw", L"", L"用户名不能为空！", L"phone_redit"},
      {"phone: blank phone", true, false, L"\t \t", L"pw", L"", L"用户名不能为空！", L"phone_redit"},
      {"phone: no password", true, false, L"138", L"", L"", L"密码不能为空！", L"phone_pwd_redit"},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Reset before Open, because opening the window records calls of its own.
    rec = Recorder{};
    Open(c.third);
    // The login button stays disabled until a picture arrives, and a click on it would then check
    // nothing.
    PictureArrived();
    if (c.phone) {
      SimulateClick(*w, L"phone_opt");
      Type(L"phone_redit", c.a);
      Type(L"phone_pwd_redit", c.b);
    } else {
      Type(L"uname_redit", c.a);
      Type(L"pwd_redit", c.b);
      Type(L"yzm_redit", c.code);
    }
    // Boxes holding only blanks and tabs count as empty, and the first bad box decides. For "blank
    // name" the password and code are filled, yet the hint names the user name and the focus goes
    // to uname_redit.
    SimulateClick(*w, L"userLoginBtn");
    EXPECT_EQ(Text(L"hint_label"), c.message);
    EXPECT_EQ(Focus(), c.focus);
    // The refusal happens inside the window, so no answer will come that could enable the button
    // again; it has to stay enabled.
    EXPECT_TRUE(Enabled(L"userLoginBtn"));
    EXPECT_EQ(rec.Count("OnCodeLogin") + rec.Count("OnPhoneLogin"), 0);
    w->Destroy();
  }
}

TEST_F(LoginWindow, EntriesAreTrimmedOfBlanksThenTabs) {
  Open();
  PictureArrived();
  Type(L"uname_redit", L" student1\t");
  // Only the ends are trimmed. The blank inside the password survives, giving "p@ss w&rd";
  // trimming inner blanks would change a valid password.
  Type(L"pwd_redit", L"\tp@ss w&rd ");
  Type(L"yzm_redit", L" 12\t");  // at most four characters
  SimulateClick(*w, L"userLoginBtn");
  EXPECT_EQ(rec.LastArgs("OnCodeLogin"), (std::vector<std::wstring>{L"student1", L"p@ss w&rd", L"12"}));
  // Disabled while the login is under way, so a second click can't submit it again.
  EXPECT_FALSE(Enabled(L"userLoginBtn"));
  EXPECT_EQ(Text(L"hint_label"), L"");
}

TEST_F(LoginWindow, ReturnMovesThroughTheBoxesAndSubmitsFromTheLast) {
  Open();
  PictureArrived();
  Type(L"uname_redit", L"student1");
  Type(L"pwd_redit", L"pw");
  Type(L"yzm_redit", L"1234");
  // SimulateKey acts on the focused control, so the chain has to start from a known box.
  C(L"uname_redit")->SetFocus();
  SimulateKey(*w, Qt::Key_Return);
  EXPECT_EQ(Focus(), L"pwd_redit");
  SimulateKey(*w, Qt::Key_Return);
  EXPECT_EQ(Focus(), L"yzm_redit");
  // The two earlier Returns only moved the focus; the login is sent by the one in the last box.
  EXPECT_EQ(rec.Count("OnCodeLogin"), 0);
  SimulateKey(*w, Qt::Key_Return);
  EXPECT_EQ(rec.Count("OnCodeLogin"), 1);
  EXPECT_FALSE(Enabled(L"userLoginBtn"));
  EXPECT_FALSE(Enabled(L"yzm_btn"));

  // The name login above is still unanswered and no new picture has arrived, yet the phone tab
  // accepts entries and submits, since it takes no code.
  SimulateClick(*w, L"phone_opt");
  EXPECT_EQ(Focus(), L"phone_redit");
  Type(L"phone_redit", L"13800000001");
  Type(L"phone_pwd_redit", L"pw");
  SimulateKey(*w, Qt::Key_Return);
  EXPECT_EQ(Focus(), L"phone_pwd_redit");
  SimulateKey(*w, Qt::Key_Return);
  EXPECT_EQ(rec.LastArgs("OnPhoneLogin"), (std::vector<std::wstring>{L"13800000001", L"pw"}));
}

TEST_F(LoginWindow, ThirdLoginSubmitsFromThePasswordBox) {
  Open(true);
  Type(L"uname_redit", L"student1");
  Type(L"pwd_redit", L"pw");
  // The password box is the last one here, so Return submits from it instead of moving on to the
  // hidden code box.
  C(L"pwd_redit")->SetFocus();
  SimulateKey(*w, Qt::Key_Return);
  EXPECT_EQ(rec.LastArgs("OnCodeLogin"), (std::vector<std::wstring>{L"student1", L"pw", L""}));
}

TEST_F(LoginWindow, PastedTabCutsTheEntryAndMovesOn) {
  Open();
  PictureArrived();
  // Inserts through the Qt line edit as a paste does, whereas Type sets the control's text
  // directly. insert puts the whole text in at once, tab included.
  auto paste = [&](const wchar_t* box, const QString& text) {
    C(box)->SetFocus();
    static_cast<QLineEdit*>(w->Find<Edit>(box)->editor())->insert(text);
  };
  // The tab works as a separator: the box keeps what stands before it, here "student1", and the
  // focus moves to the next box.
  paste(L"uname_redit", "student1\tPassw0rd!");
  EXPECT_EQ(Text(L"uname_redit"), L"student1");
  EXPECT_EQ(Focus(), L"pwd_redit");
  paste(L"pwd_redit", "pw\t1234");
  EXPECT_EQ(Text(L"pwd_redit"), L"pw");
  EXPECT_EQ(Focus(), L"yzm_redit");
  // After the last box comes the login button. It only receives the focus; submitting remains the
  // user's own step.
  paste(L"yzm_redit", "12\t");
  EXPECT_EQ(Text(L"yzm_redit"), L"12");
  EXPECT_EQ(Focus(), L"userLoginBtn");
  EXPECT_EQ(rec.Count("OnCodeLogin"), 0) << "a paste never submits";
}

TEST_F(LoginWindow, TabsSwitchClearAndAskForANewCode) {
  Open();
  PictureArrived();
  Type(L"uname_redit", L"x");
  // Puts a text into the hint, so that the switch below has something to clear. It also requests a
  // new picture, hence the second PictureArrived.
  Post(WM_LOGIN_PASSWORD_FAILED, std::wstring(L"用户名或密码错误"));
  PictureArrived();
  SimulateClick(*w, L"phone_opt");
  EXPECT_TRUE(w->IsPhoneTab());
  EXPECT_TRUE(Shown(L"phone_detail_layout"));
  EXPECT_FALSE(Shown(L"fid_detail_layout"));
  EXPECT_EQ(C(L"select_lebel")->GetBkImage(), L"tab_1.png");
  EXPECT_EQ(Text(L"hint_label"), L"");
  // Taken before two clicks but raised by one afterwards: the click on the tab already selected
  // must not request a picture, the switch back to the name tab must.
  int codes = rec.Count("OnRefreshCaptcha");
  SimulateClick(*w, L"phone_opt");  // already selected: nothing
  SimulateClick(*w, L"fid_opt");
  EXPECT_FALSE(w->IsPhoneTab());
  EXPECT_EQ(C(L"select_lebel")->GetBkImage(), L"tab_2.png");
  EXPECT_EQ(Text(L"uname_redit"), L"");
  EXPECT_EQ(Focus(), L"uname_redit");
  EXPECT_EQ(rec.Count("OnRefreshCaptcha"), codes + 1);
}

TEST_F(LoginWindow, RefusedLoginClearsTheCodeAndFetchesANewPicture) {
  Open();
  PictureArrived();
  Type(L"uname_redit", L"student1");
  Type(L"pwd_redit", L"wrong");
  Type(L"yzm_redit", L"1234");
  SimulateClick(*w, L"userLoginBtn");
  // Taken after the submission, so the difference below belongs to the refusal alone.
  int codes = rec.Count("OnRefreshCaptcha");
  Post(WM_LOGIN_PASSWORD_FAILED, std::wstring(L"用户名或密码错误"));
  EXPECT_EQ(Text(L"hint_label"), L"用户名或密码错误");
  // A code belongs to its picture, and the refusal requests a new one, so the old entry is
  // emptied.
  EXPECT_EQ(Text(L"yzm_redit"), L"");
  EXPECT_EQ(Focus(), L"uname_redit");
  EXPECT_EQ(rec.Count("OnRefreshCaptcha"), codes + 1);
  EXPECT_FALSE(Enabled(L"userLoginBtn")) << "until the new picture is there";
  PictureArrived();
  EXPECT_TRUE(Enabled(L"userLoginBtn"));
}

TEST_F(LoginWindow, VerificationOutcomeSubmitsAgainOrReenablesTheButton) {
  Open();
  PictureArrived();
  Type(L"uname_redit", L"student1");
  Type(L"pwd_redit", L"pw");
  Type(L"yzm_redit", L"1234");
  SimulateClick(*w, L"userLoginBtn");
  ASSERT_EQ(rec.Count("OnCodeLogin"), 1);
  // The result travels in lParam. 0 gives the button back without submitting; 1 submits the
  // entries still in the boxes, raising the count from 1 to 2 without another click.
  PostPlain(ui::WM_CAPTCHA_RESULT, 0);
  EXPECT_TRUE(Enabled(L"userLoginBtn"));
  EXPECT_EQ(rec.Count("OnCodeLogin"), 1);
  PostPlain(ui::WM_CAPTCHA_RESULT, 1);
  EXPECT_EQ(rec.Count("OnCodeLogin"), 2);
  EXPECT_FALSE(Enabled(L"userLoginBtn"));
}

TEST_F(LoginWindow, CloseCommandAndLogoutButtonQuitWithoutClosingTheWindow) {
  Open();
  // SendMessage is handled before it returns, while the click may leave posted messages behind,
  // hence the processing step. Each route reports OnQuit once.
  SendMessage(w->handle(), WM_SYSCOMMAND, SC_CLOSE);
  SimulateClick(*w, L"LogoutBtn");
  ProcessPostedMessages();
  EXPECT_EQ(rec.Count("OnQuit"), 2);
  // The window only reports the wish to quit. Ending is left to the delegate, and this recorder
  // does nothing, so the window must still be there.
  EXPECT_TRUE(w->IsAlive());
  EXPECT_TRUE(w->IsVisible());
}

TEST_F(LoginWindow, HideAndResetMessages) {
  Open();
  PictureArrived();
  SimulateClick(*w, L"phone_opt");
  Type(L"phone_redit", L"138");
  PostPlain(WM_LOGIN_HIDE);
  EXPECT_FALSE(w->IsVisible());
  int codes = rec.Count("OnRefreshCaptcha");
  // Reshowing is a reset as well: it returns to the name tab and requests one new picture,
  // although the window was hidden on the phone tab.
  PostPlain(WM_LOGIN_RESHOW);
  EXPECT_TRUE(w->IsVisible());
  EXPECT_FALSE(w->IsPhoneTab());
  EXPECT_TRUE(w->Find<Option>(L"fid_opt")->IsSelected());
  EXPECT_FALSE(w->Find<Option>(L"phone_opt")->IsSelected());
  EXPECT_TRUE(Shown(L"fid_detail_layout"));
  EXPECT_EQ(rec.Count("OnRefreshCaptcha"), codes + 1);
  w->ShowWindow(false);  // hidden again only through the hide message
  EXPECT_TRUE(w->IsVisible());
}

// ---------------------------------------------------------------- QR area

// What the QR column shows: which of its parts are visible, their texts, the two buttons.
struct QRView {
  bool code, loading, status, result, error, hint, back;
  std::wstring errorText, hintText;
  bool buttons;
  bool operator==(const QRView&) const = default;
};

class LoginWindowQR : public LoginWindow {
 protected:
  // The initialisers follow the order of QRView's members. A text is read only while its label is
  // shown, so leftovers in a hidden label don't make two views differ.
  QRView View() {
    return {Shown(L"show_qcode_main_layout"),
            Shown(L"show_scan_loading_main_layout"),
            Shown(L"code_status_layout"),
            Shown(L"code_result_layout"),
            Shown(L"scan_err_hint"),
            Shown(L"login_hint_label"),
            Shown(L"return_scan_login_btn"),
            Shown(L"scan_err_hint") ? Text(L"scan_err_hint") : L"",
            Shown(L"login_hint_label") ? Text(L"login_hint_label") : L"",
            Enabled(L"userLoginBtn") && Enabled(L"yzm_btn")};
  }
  // Posts a real symbol, because the window builds its QR control from the bitmap.
  void ShowCode() {
    QRCodeBitmap bitmap;
    ASSERT_TRUE(QRCodeBuilder::Build("https://exam.example/qr?id=1", &bitmap));
    Post(WM_LOGIN_QR_IMAGE, bitmap);
  }
  static net::QRCodeState State(int type, bool status = false, std::wstring realname = L"") {
    net::QRCodeState s;
    s.type = type;
    s.status = status;
    s.realname = std::move(realname);
    return s;
  }
};

TEST_F(LoginWindowQR, SettingShowsTheColumnAndStartsAQRLogin) {
  Open(false, true);
  EXPECT_TRUE(Shown(L"scan_column"));
  EXPECT_EQ(rec.Count("OnRestartQRLogin(false)"), 1);
  ShowCode();
  // The last value is true although no code picture has arrived: showing the QR code enables both
  // buttons as well.
  EXPECT_EQ(View(), (QRView{true, false, false, false, false, false, false, L"", L"", true}));
  auto* parent = w->Find<Container>(L"qcode_vlayout");
  ASSERT_EQ(parent->GetCount(), 1);
  EXPECT_EQ(parent->GetItemAt(0)->GetClass(), L"QRCodeUI");
  ShowCode();  // a new code replaces the old one
  EXPECT_EQ(parent->GetCount(), 1);
  SimulateClick(*w, L"return_scan_login_btn");  // hidden: nothing
  EXPECT_EQ(rec.Count("OnRestartQRLogin(true)"), 0);
}

TEST_F(LoginWindowQR, StateWithTypeTwoLeavesTheWindowAsItWas) {
  Open(false, true);
  PictureArrived();
  ShowCode();
  // The view and a copy of the calls are taken after the set-up, so any reaction to the state
  // shows up as a difference. The name is filled in to prove that it is ignored too.
  QRView before = View();
  auto calls = rec.calls;
  Post(WM_LOGIN_QR_STATE, State(2, false, L"张三"));
  EXPECT_EQ(View(), before);
  EXPECT_EQ(Text(L"name_label"), L"");
  EXPECT_EQ(rec.calls, calls);
}

struct StateCase {
  const char* label;
  net::QRCodeState state;
  QRView view;
};

// type chooses the view, except that 3 needs status as well: false means scanned, which locks both
// buttons and keeps the return button; true means confirmed, which shows the hint, hides the
// return button and reports OnQRConfirmed.
TEST_F(LoginWindowQR, EveryQRStateShowsItsParts) {
  auto state = [](int type, bool status = false) {
    net::QRCodeState s;
    s.type = type;
    s.status = status;
    s.realname = L"张三";
    return s;
  };
  const StateCase cases[] = {
      {"waiting", state(0), {false, true, true, false, false, false, true, L"", L"", true}},
      {"scanned", state(3), {false, true, true, false, false, false, true, L"", L"", false}},
      {"expired", state(1), {false, true, true, false, true, false, true, L"二维码失效", L"", true}},
      {"cancelled", state(4), {false, true, true, false, false, true, true, L"", L"登录确定取消", true}},
      {"verification failed", state(-1), {false, true, true, false, true, false, true, L"验证失败", L"", true}},
      {"confirmed", state(3, true), {false, true, true, false, false, true, false, L"", L"正在登录...", true}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.label);
    rec = Recorder{};
    // A new window for each case, since a state leaves parts and texts visible that would leak
    // into the next one.
    Open(false, true);
    PictureArrived();
    ShowCode();
    Post(WM_LOGIN_QR_STATE, c.state);
    EXPECT_EQ(View(), c.view);
    // The confirmed state doesn't write the name, so in a new window the label is still empty even
    // though the state carries one.
    EXPECT_EQ(Text(L"name_label"), c.state.status ? L"" : L"张三");
    EXPECT_EQ(rec.Count("OnQRConfirmed"), c.state.status ? 1 : 0);
    w->Destroy();
  }
}

TEST_F(LoginWindowQR, ScannedStateShowsTheHeadPicture) {
  Open(false, true);
  testsupport::TempDir dir;
  // The content is a mere placeholder; the file has to exist, and the non-ASCII name has to
  // survive the conversions between narrow and wide paths.
  testsupport::WriteFile(dir.File("张三.jpg"), "jpeg");
  net::QRCodeState s = State(3, false, L"张三");
  s.headPicPath = dir.wpath() + L"张三.jpg";
  Post(WM_LOGIN_QR_STATE, s);
  EXPECT_EQ(C(L"head_label")->GetBkImage(), s.headPicPath);
  EXPECT_EQ(C(L"name_label")->GetToolTip(), L"张三");
}

TEST_F(LoginWindowQR, ContentAndLoginFailuresShowTheirTexts) {
  Open(false, true);
  ShowCode();
  Post(WM_LOGIN_QR_ERROR, net::StatusResult{false, L"无法获取到二维码"});
  EXPECT_EQ(View(), (QRView{false, true, false, true, false, false, true, L"", L"", true}));
  // The label's text carries a layout suffix after the message, while the tooltip shows the
  // message alone.
  EXPECT_EQ(Text(L"login_hint_label2"), L"无法获取到二维码{y 20}");
  EXPECT_EQ(C(L"login_hint_label2")->GetToolTip(), L"无法获取到二维码");
  // The return button is visible now, so the click counts, unlike the one on the hidden button in
  // the first QR test.
  SimulateClick(*w, L"return_scan_login_btn");
  EXPECT_EQ(rec.Count("OnRestartQRLogin(true)"), 1);

  Post(WM_LOGIN_QR_FAILED, std::wstring(L"登录失败"));
  // A failed login moves from the result part to the status part: the fourth value falls back to
  // false, and the message appears in scan_err_hint.
  EXPECT_EQ(View(), (QRView{false, true, true, false, true, false, true, L"登录失败", L"", true}));
  EXPECT_EQ(C(L"scan_err_hint")->GetToolTip(), L"登录失败");
}

TEST_F(LoginWindowQR, RefusedPasswordLoginRestartsTheStoppedQRPoll) {
  Open(false, true);
  Post(WM_LOGIN_PASSWORD_FAILED, std::wstring(L"用户名或密码错误"));
  // Opening recorded its restart under the name with false, so this count covers the refusal
  // alone.
  EXPECT_EQ(rec.Count("OnRestartQRLogin(true)"), 1);
}

TEST_F(LoginWindowQR, RenderedWindowCarriesAReadableSymbol) {
  Open(false, true);
  const std::string content = "https://127.0.0.1:9/sim/app/qr?qrid=Window2Read";
  QRCodeBitmap bitmap;
  ASSERT_TRUE(QRCodeBuilder::Build(content, &bitmap));
  Post(WM_LOGIN_QR_IMAGE, bitmap);
  w->Relayout();
  QApplication::processEvents();
  testsupport::TempDir dir;
  std::string png = dir.File("login.png");
  // The whole window is saved, not just the symbol, so the reader depends on the light margin that
  // the layout leaves around the code.
  ASSERT_TRUE(w->widget()->grab().save(QString::fromStdString(png), "PNG"));
  // The shell starts even when zbarimg is not installed and its error output is discarded; the
  // test then fails at the final comparison with an empty text.
  FILE* pipe = ::popen(("zbarimg --raw -q '" + png + "' 2>/dev/null").c_str(), "r");
  ASSERT_TRUE(pipe);
  char buffer[256] = {};
  // One read is enough: the content and its newline take fewer than 50 bytes, and fread waits for
  // the end of the output or a full buffer.
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  ::pclose(pipe);
  std::string read(buffer, n);
  while (!read.empty() && read.back() == '\n') read.pop_back();
  EXPECT_EQ(read, content);
}

}  // namespace
