// The skin kit: every layout of the archive builds with the controls the windows look up; the
// controls behave as the windows rely on (groups, edits, lists, pictures, markup).
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cwchar>
#include <gtest/gtest.h>

#include "common/Strings.h"
#include "platform/kit/Animation.h"
#include "platform/kit/Compositing.h"
#include "platform/kit/Resource.h"
#include "support/kit/SkinTestDriver.h"
#include "platform/kit/SkinArchive.h"
#include "platform/kit/SkinWindow.h"
#include "support/TestSupport.h"

namespace {

using namespace kit;

// Hosts one layout file for a test. The layout is loaded during creation, so error is already
// filled when CreateSkinWindow returns, and notes keeps the notifications in order of arrival.
class LayoutWindow : public SkinWindow {
 public:
  explicit LayoutWindow(std::wstring file) : file_(std::move(file)) {}
  std::wstring GetSkinFile() const override { return file_; }
  // Entries read "type:name", such as "click:phone_opt"; a message without a sender leaves the
  // name empty. The base handler is not called, so notifications end here.
  void Notify(NotifyMsg& msg) override {
    notes.push_back(msg.type + ":" + (msg.sender ? QString::fromStdWString(msg.sender->GetName()).toStdString() : ""));
  }
  std::vector<std::string> notes;
  std::wstring error;

 protected:
  void OnCreate() override { LoadSkin(&error); }

 private:
  std::wstring file_;
};

// Takes the names from the source tree and not from the archive, so a layout left out of the
// archive shows up as a failure. Paths are relative to the layouts folder and keep their
// subfolder, as in checkImage/ExamCheckUI.xml.
std::vector<std::wstring> LayoutFiles() {
  std::vector<std::wstring> files;
  QString root = QString::fromStdString(testsupport::SourceDir()) + "/skin/layouts";
  QDirIterator it(root, {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files.push_back(QDir(root).relativeFilePath(it.next()).toStdWString());
  return files;
}

TEST(SkinArchiveTest, EveryLayoutBuildsFromTheEmbeddedArchive) {
  auto archive = SkinArchive::Default();
  ASSERT_TRUE(archive) << "the embedded skin ZIP is missing";
  auto files = LayoutFiles();
  // Without this lower bound a wrong source folder would give an empty list, and the loop would
  // pass without building anything.
  ASSERT_GE(files.size(), 26u);
  for (const auto& f : files) {
    LayoutWindow w(f);
    std::wstring err;
    // The caller owns the tree that BuildLayout returns. The window itself is never created here;
    // it just serves as the builder.
    std::unique_ptr<Control> c(w.BuildLayout(f, &err));
    EXPECT_TRUE(c) << QString::fromStdWString(f).toStdString() << ": " << QString::fromStdWString(err).toStdString();
  }
}

TEST(SkinArchiveTest, EveryPictureALayoutNamesIsInTheArchive) {
  auto archive = SkinArchive::Default();
  ASSERT_TRUE(archive);
  // Captures the whole attribute value. For normalimage="file='a.png' dest='0,0,9,9'" that is the
  // text between the double quotes, which the inner expression then reduces to a.png; a plain name
  // is used as it is.
  QRegularExpression re(R"((?:bkimage|normalimage|hotimage|pushedimage|selectedimage)="([^"]+)\")");
  for (const auto& f : LayoutFiles()) {
    QByteArray xml;
    ASSERT_TRUE(archive->Read(f, &xml));
    auto it = re.globalMatch(QString::fromUtf8(xml));
    while (it.hasNext()) {
      QString name = it.next().captured(1);
      // The form file='name' dest='l,t,r,b' names its picture in the file part.
      QRegularExpressionMatch file = QRegularExpression(R"(file='([^']+)')").match(name);
      if (file.hasMatch()) name = file.captured(1);
      EXPECT_FALSE(archive->Picture(name.toStdWString()).isNull()) << name.toStdString();
    }
  }
  // Pictures the windows set at run time.
  for (const wchar_t* name : {L"tab_1.png",
                              L"tab_2.png",
                              L"re_button.png",
                              L"network.png",
                              L"web_skin\\tabbar_normal.png",
                              L"web_skin/tabbar_hot.png",
                              L"web_skin/tabbar_pushed.png",
                              L"checkImage/success.png",
                              L"checkImage/failure.png",
                              L"checkImage/wangluo.png",
                              L"checkImage/shijian.png",
                              L"checkImage/yichang.png",
                              L"checkImage/wenjian.png",
                              L"checkImage/xuniji.png",
                              L"checkImage/jianpan.png",
                              L"checkImage/xunishexiangtou.png",
                              L"checkImage/shexiangtou.png",
                              L"checkImage/pingmu.png",
                              L"checkImage/yuancheng.png",
                              L"rong/rong_00000.png",
                              L"rong/rong_00298.png",
                              L"start/start_bg.png"})
    EXPECT_FALSE(archive->Picture(name).isNull()) << QString::fromStdWString(name).toStdString();
  // The sequence has even frame numbers, as the cache test below steps through them by two. An
  // entry that is not there gives a null picture.
  EXPECT_TRUE(archive->Picture(L"rong/rong_00001.png").isNull());
  EXPECT_EQ(archive->Picture(L"start/start_bg.png").size(), QSize(1200, 700));
}

// A layout and what it must contain. An empty size initialiser makes a default QSize, which is -1
// x -1 and so not valid; that marks a layout whose size is not compared.
struct LayoutCase {
  const wchar_t* file;
  QSize size;
  std::vector<const wchar_t*> names;
};

TEST(SkinArchiveTest, LayoutsHaveTheirSizesAndControlNames) {
  const LayoutCase cases[] = {
      {L"UserLogin.xml",
       {900, 670},
       {L"fid_name_label",
        L"phone_opt",
        L"fid_opt",
        L"select_lebel",
        L"phone_detail_layout",
        L"phone_redit",
        L"phone_pwd_redit",
        L"fid_detail_layout",
        L"uname_redit",
        L"pwd_redit",
        L"yzm_redit",
        L"yzm_btn",
        L"yzm_space_hlayout",
        L"yzm_hlayout",
        L"hint_label",
        L"userLoginBtn",
        L"LogoutBtn",
        L"scan_err_hint",
        L"show_qcode_main_layout",
        L"qcode_vlayout",
        L"show_scan_loading_main_layout",
        L"code_status_layout",
        L"head_label",
        L"name_label",
        L"login_hint_label",
        L"code_result_layout",
        L"login_hint_label2",
        L"return_scan_login_btn"}},
      {L"MultiTabWebBrowerUI.xml",
       {1200, 700},
       {L"WebTitleHorLayout", L"WebTitle_HLayout", L"WebCloseHorLayout", L"exit_btn", L"WebContent_TLayout", L"aadaa",
        L"zoom_label", L"sub_btn", L"add_btn", L"reset_btn", L"refresh_btn"}},
      {L"CollectDataUI.xml",
       {1300, 700},
       {L"uname_label", L"check_value_list", L"show_face_hlayout", L"CollectDataClosebtn"}},
      {L"CameraCheckUI.xml", {680, 400}, {L"retry_btn", L"jump_btn", L"hint_close_btn"}},
      {L"CameraListUI.xml",
       {680, 400},
       {L"camera_list_layout", L"camera_ok_btn", L"camera_cancle_btn", L"camera_list_close_btn"}},
      {L"OpenCameraHintUI.xml", {680, 400}, {L"hint_close_btn", L"collect_cancle_btn", L"collect_retry_btn"}},
      {L"CollectHintUI.xml",
       {680, 400},
       {L"hint_close_btn", L"collect_cancle_btn", L"collect_return_btn", L"collect_retry_btn"}},
      {L"FaceMonitorUI.xml", {214, 160}, {L"show_img_vlayout"}},
      {L"FloatButtonUI.xml", {200, 50}, {L"foward_btn"}},
      {L"TopUI.xml", {600, 450}, {L"face_label", L"gif_label", L"eye_hint_label"}},
      {L"StartUI.xml", {1200, 700}, {}},
      {L"HintUI.xml",
       {},
       {L"HintContentInfo", L"HintCloseBtn", L"one_btn_layout", L"HintOnlyOkBtn", L"two_btn_layout", L"HintOkBtn",
        L"HintCancleBtn"}},
      {L"HintExUI.xml", {}, {L"HintContentInfo", L"ok_btn", L"cancle_btn"}},
      {L"AppAlertUI.xml", {}, {L"title_label", L"content_label", L"exce_btn"}},
      {L"LoadWaitingUI.xml", {}, {}},
      {L"CheckUI.xml",
       {},
       {L"identify_code_close_btn", L"identify_code_info", L"identify_code_redit", L"identify_code_btn",
        L"identify_code_submit_btn"}},
      {L"FileCheckUI.xml", {}, {L"init_vlayout", L"err_vlayout", L"errinfo_list", L"check_ok_btn"}},
      {L"InputCheckUI.xml", {}, {L"init_vlayout", L"err_vlayout", L"check_jump_btn", L"check_exit_btn"}},
      {L"VersionUpdate.xml", {}, {L"hint_label", L"title_label", L"content_redit", L"cancale_btn", L"update_btn"}},
      {L"checkImage/ExamCheckUI.xml", {}, {L"checkCloseBtn", L"againCheckBtn", L"check_list"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromStdWString(c.file).toStdString());
    LayoutWindow w(c.file);
    ASSERT_TRUE(w.CreateSkinWindow(0, L"", 0, 0));
    // Creation succeeds even when the layout cannot be loaded, so a non-zero handle alone proves
    // nothing about the layout.
    ASSERT_TRUE(w.error.empty()) << QString::fromStdWString(w.error).toStdString();
    if (c.size.isValid()) {
      EXPECT_EQ(w.GetClientRect().size(), c.size);
    }
    for (const wchar_t* n : c.names) EXPECT_TRUE(w.FindControl(n)) << QString::fromStdWString(n).toStdString();
    EXPECT_EQ(w.FindControl(L"no_such_control"), nullptr);
    // An empty name finds nothing, so a control without a name can't be returned by accident.
    EXPECT_EQ(w.FindControl(L""), nullptr);
  }
  // Texts the layouts carry.
  LayoutWindow update(L"VersionUpdate.xml");
  update.CreateSkinWindow(0, L"", 0, 0);
  // GetText gives the raw text: the colour markup and the %s placeholder are still in it.
  EXPECT_EQ(update.FindControl(L"title_label")->GetText(), L"版本<c #0080FF>V%s</c>优化更新内容:");
  LayoutWindow login(L"UserLogin.xml");
  login.CreateSkinWindow(0, L"", 0, 0);
  // The preselected option and the hidden phone form belong together: the window opens on the
  // account login without any code having switched it.
  EXPECT_TRUE(login.Find<Option>(L"fid_opt")->IsSelected());
  EXPECT_FALSE(login.FindControl(L"phone_detail_layout")->IsVisible());
  auto* yzm = login.Find<Edit>(L"yzm_redit");
  EXPECT_EQ(yzm->GetMaxChar(), 4);
  EXPECT_EQ(yzm->GetCueText(), L"请输入右边四位数字");
  EXPECT_TRUE(login.Find<Edit>(L"pwd_redit")->IsPasswordMode());
}

// Every control's text in the tree, the list headers included.
void CollectTexts(Control* c, std::vector<std::wstring>* out) {
  // Accepts null because the header of a list is passed on without a check.
  if (!c) return;
  if (!c->GetText().empty()) out->push_back(c->GetText());
  // The grey hint of an edit is kept apart from its text, so an empty edit would otherwise
  // contribute nothing.
  if (auto* e = dynamic_cast<Edit*>(c); e && !e->GetCueText().empty()) out->push_back(e->GetCueText());
  // The header is not among the list's items, which the loop below walks, so it needs its own
  // visit.
  if (auto* l = dynamic_cast<List*>(c)) CollectTexts(l->GetHeader(), out);
  if (auto* k = dynamic_cast<Container*>(c))
    for (int i = 0; i < k->GetCount(); ++i) CollectTexts(k->GetItemAt(i), out);
}

TEST(SkinArchiveTest, ItemLayoutsHaveTheirControlsAndLayoutsCarryTheirTexts) {
  const LayoutCase items[] = {
      {L"FileCheckListCellUI.xml", {}, {L"file_name_label", L"errinfo_label"}},
      {L"CameraListItem.xml", {}, {L"SelectOpt", L"camera_name_label"}},
      {L"FaceCheckListCellUI.xml", {}, {L"info_label"}},
      {L"checkImage/ExamCheckUIListItemUI.xml",
       {},
       {L"icon_label", L"check_name_label", L"hint_label", L"result_label", L"check_progress"}},
      {L"WebBrowerTitleItem.xml", {}, {L"WebBrowerItem", L"BookmarkPageOption", L"singlewebclose_btn"}},
      {L"WebBrowerContentItem.xml",
       {},
       {L"content_vlayout", L"broswer_progress", L"Browser_HLayout", L"err_refresh_btn", L"err_close_btn"}},
  };
  // Any layout would do for the host. It lends its BuildLayout to the item layouts, which are
  // parts of other windows and are built here as detached trees.
  LayoutWindow host(L"FloatButtonUI.xml");
  ASSERT_TRUE(host.CreateSkinWindow(0, L"", 0, 0));
  for (const auto& c : items) {
    SCOPED_TRACE(QString::fromStdWString(c.file).toStdString());
    std::wstring err;
    std::unique_ptr<Control> root(host.BuildLayout(c.file, &err));
    ASSERT_TRUE(root) << QString::fromStdWString(err).toStdString();
    // The lookup starts at the detached root, not at the host, which has no part in this tree.
    for (const wchar_t* n : c.names) EXPECT_TRUE(root->FindControl(n)) << QString::fromStdWString(n).toStdString();
  }
  std::unique_ptr<Control> progress(host.BuildLayout(L"checkImage/ExamCheckUIListItemUI.xml", nullptr));
  auto* bar = dynamic_cast<Progress*>(progress->FindControl(L"check_progress"));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->GetValue(), 0);

  const std::pair<const wchar_t*, std::vector<const wchar_t*>> texts[] = {
      {L"UserLogin.xml",
       {L"手机号登录", L"机构账号登录", L"手机号", L"密码", L"学号/工号", L"请输入右边四位数字",
        L"登录失败，请重新登录", L"使用Lumoapp扫描登录", L"请在手机上确认登录"}},
      {L"CheckUI.xml", {L"你的操作出现异常,请输入验证码", L" 输入验证码"}},
      {L"MultiTabWebBrowerUI.xml", {L"关闭", L"100%", L"-", L"+", L"重置", L"刷新"}},
      {L"WebBrowerTitleItem.xml", {L"新标签页"}},
      {L"WebBrowerContentItem.xml", {L"网络异常，请检查你的网络连接", L"刷新", L"退出"}},
      {L"CollectDataUI.xml", {L"人脸检测中,请耐心等候...", L"请将人脸放在正中间,并保持人脸不动", L"检测说明"}},
      {L"FaceMonitorUI.xml", {L"图像拍摄中"}},
      {L"CameraCheckUI.xml",
       {L"未检测到摄像头,请检测连接后重试,若没有摄像头设备可点击跳过", L"注意：跳过后此次考试无抓拍监考", L"重试",
        L"跳过"}},
      {L"CameraListUI.xml",
       {L"请选择摄像头：", L"检测到你有多个摄像头,请选择一个用于此次考试,相片清晰度可能影响比对结果!"}},
      {L"OpenCameraHintUI.xml", {L"摄像头打开失败,请重试", L"取消", L"重试"}},
      {L"CollectHintUI.xml", {L"采集超时,请重新采集", L"取消", L"重试"}},
      {L"LoadWaitingUI.xml", {L"正在打开摄像头,请稍侯。。。。"}},
      {L"FloatButtonUI.xml", {L"切出"}},
      {L"InputCheckUI.xml",
       {L"输入法检测中...", L"提醒：考试客户端不支持第三方输入法，请确认输入法并退出其他与考试无关的应用", L"继续考试",
        L"返回桌面"}},
      {L"FileCheckUI.xml", {L"正在初始化...", L"经检测有文件异常，异常详情如下：", L"文件名称", L"失败原因", L"确定"}},
      {L"VersionUpdate.xml",
       {L"您好,当前考试客户端版本信息为<c #0080FF>V%s</c>,<c #FF0000>检查到有新版本,请选择是否更新</c>", L"取消",
        L"更新"}},
      {L"checkImage/ExamCheckUI.xml", {L"环境检测", L"重新启动"}},
  };
  // Asks whether the wanted texts are present, in any order and with others around them, but each
  // must match a control's whole text, leading blanks and markup included.
  for (const auto& [file, wanted] : texts) {
    SCOPED_TRACE(QString::fromStdWString(file).toStdString());
    std::unique_ptr<Control> root(host.BuildLayout(file, nullptr));
    ASSERT_TRUE(root);
    std::vector<std::wstring> found;
    CollectTexts(root.get(), &found);
    for (const wchar_t* t : wanted)
      EXPECT_NE(std::find(found.begin(), found.end(), t), found.end()) << QString::fromStdWString(t).toStdString();
  }
}

// An animation's frames do not all stay decoded: the face scan's 150 frames (300 x 300) are more
// than the picture cache keeps, and a frame pushed out comes back the same.
TEST(SkinArchiveTest, ThePictureCacheKeepsToItsLimit) {
  auto archive = SkinArchive::Default();
  ASSERT_TRUE(archive);
  // Kept as a separate image so that the first frame can be compared after the cache has gone
  // through all the others.
  const QImage first = archive->Picture(L"rong/rong_00000.png").toImage();
  ASSERT_EQ(first.size(), QSize(300, 300));
  qsizetype frameKb = 0;
  // Steps from 0 to 298, which makes 150 frames; the names are padded to five digits, so frame 40
  // is rong/rong_00040.png.
  for (int frame = 0; frame < 300; frame += 2) {
    wchar_t name[32];
    std::swprintf(name, 32, L"rong/rong_%05d.png", frame);
    const QPixmap pm = archive->Picture(name);
    ASSERT_FALSE(pm.isNull()) << frame;
    // Size in whole KB: a 300 x 300 frame at 32 bits takes 360000 bytes, counted as 351, so 150 of
    // them come to 52650 KB.
    frameKb += qsizetype(pm.width()) * pm.height() * pm.depth() / 8 / 1024;
  }
  // Shows that the frames really exceed the limit; otherwise the next check would hold even if
  // nothing were ever pushed out.
  EXPECT_GT(frameKb, SkinArchive::kPictureCacheKb);
  EXPECT_LE(archive->CachedPictureKb(), SkinArchive::kPictureCacheKb);
  EXPECT_EQ(archive->Picture(L"rong/rong_00000.png").toImage(), first);
}

// Pictures on disk are rewritten under the same name (camera previews 20 times a second, code
// pictures): each load shows the file as it is now, even one of the same size written within the
// same second, and a JPEG drawn at half its size or less is decoded smaller by the decoder.
TEST(SkinArchiveTest, DiskPicturesAreReadAsTheyAreNowAndAtTheirDrawnSize) {
  testsupport::TempDir dir;
  // PPM stores its pixels uncompressed, so the red and the blue picture give files of the same
  // size, and the size can't reveal the rewrite.
  const std::string ppm = dir.path() + "code.ppm";
  auto write = [&](Qt::GlobalColor colour) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(ppm), "PPM"));
    QFile(QString::fromStdString(ppm))
        .setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime);
  };
  const std::wstring name = common::Utf8ToWide(ppm);
  write(Qt::red);
  // No archive is needed for a picture named by its full path on disk.
  EXPECT_EQ(LoadSkinPicture(nullptr, name).toImage().pixelColor(5, 5), QColor(Qt::red));
  write(Qt::blue);
  EXPECT_EQ(LoadSkinPicture(nullptr, name).toImage().pixelColor(5, 5), QColor(Qt::blue));

  const std::string jpeg = dir.path() + "preview.jpg";
  QImage frame(640, 480, QImage::Format_RGB32);
  frame.fill(QColor(40, 160, 90));
  ASSERT_TRUE(frame.save(QString::fromStdString(jpeg), "JPEG", 95));
  // The decoder halves the picture as long as it still covers the drawn size, down to an eighth.
  // 212 x 140 fits in 320 x 240 but not in 160 x 120, so it gets the half. 321 x 200 is one pixel
  // too wide for the half and 200 x 241 one too high, so both stay full. 40 x 30 would be a
  // sixteenth and stops at 80 x 60. No drawn size means full size.
  const struct {
    QSize drawn, decoded;
  } rows[] = {
      {QSize(), QSize(640, 480)},         {QSize(640, 480), QSize(640, 480)}, {QSize(321, 200), QSize(640, 480)},
      {QSize(212, 140), QSize(320, 240)}, {QSize(160, 120), QSize(160, 120)}, {QSize(40, 30), QSize(80, 60)},
      {QSize(200, 241), QSize(640, 480)},
  };
  for (const auto& row : rows) {
    const QPixmap pm = LoadSkinPicture(nullptr, common::Utf8ToWide(jpeg), row.drawn);
    EXPECT_EQ(pm.size(), row.decoded) << row.drawn.width() << "x" << row.drawn.height();
    const QColor c = pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2);
    // JPEG is lossy, so the green of 160 may come back a few levels off.
    EXPECT_NEAR(c.green(), 160, 6);
  }
}

TEST(SkinArchiveTest, ForgettingAFolderDropsOnlyItsPictures) {
  auto archive = SkinArchive::Default();
  ASSERT_TRUE(archive);
  // The last name has a capital R on purpose: the check below finds it under the lower-case name,
  // so cache keys ignore case.
  for (const wchar_t* name : {L"face_frame.png", L"rong/rong_00000.png", L"Rong/rong_00002.png"}) {
    ASSERT_FALSE(archive->Picture(name).isNull());
  }
  ASSERT_TRUE(archive->IsPictureCached(L"rong/rong_00002.png"));
  // The prefix covers both frames, including the one loaded with the other spelling, and leaves
  // the picture outside the folder cached.
  archive->ForgetPictures(L"rong/");
  EXPECT_FALSE(archive->IsPictureCached(L"rong/rong_00000.png"));
  EXPECT_FALSE(archive->IsPictureCached(L"rong/rong_00002.png"));
  EXPECT_TRUE(archive->IsPictureCached(L"face_frame.png"));
  EXPECT_FALSE(archive->Picture(L"rong/rong_00000.png").isNull());  // decoded again on demand
}

TEST(SkinArchiveTest, MissingEntryAndBrokenXmlGiveAnError) {
  testsupport::TempDir dir;
  // Three ways to fail: a file that is not there, a Label left open when its parent closes, and an
  // element that no control class stands for.
  testsupport::WriteFile(dir.File("Broken.xml"),
                         "<Window size=\"10,10\"><VerticalLayout><Label name=\"a\"></VerticalLayout>");
  testsupport::WriteFile(dir.File("Unknown.xml"), "<Window><Frobnicator/></Window>");
  auto folder = SkinArchive::FromFolder(dir.wpath());
  ASSERT_TRUE(folder);
  for (const wchar_t* f : {L"Missing.xml", L"Broken.xml", L"Unknown.xml"}) {
    LayoutWindow w(f);
    // The archive must be set before the window is created, because creation is what loads the
    // layout.
    w.SetArchive(folder);
    EXPECT_EQ(w.CreateSkinWindow(0, L"", 0, 0) != 0, true);  // the window exists, blank
    EXPECT_EQ(w.GetRoot(), nullptr);
    EXPECT_FALSE(w.error.empty());
  }
  // The 9 bytes are the text without its terminating zero. Data that is no ZIP gives a null
  // archive, not an empty one.
  EXPECT_FALSE(SkinArchive::FromMemory(reinterpret_cast<const unsigned char*>("not a zip"), 9));
}

TEST(SkinControlsTest, OptionGroupsClicksAndDisabledButtons) {
  LayoutWindow w(L"UserLogin.xml");
  ASSERT_TRUE(w.CreateSkinWindow(0, L"", 0, 0));
  w.ShowWindow(true);
  w.Relayout();
  // The account option starts selected, so the click on the phone option has to change both: one
  // gets selected and the other cleared.
  auto* phone = w.Find<Option>(L"phone_opt");
  auto* fid = w.Find<Option>(L"fid_opt");
  // Drops whatever creation and showing have reported, so the comparison below sees the click
  // alone.
  w.notes.clear();
  ASSERT_TRUE(SimulateClick(phone));
  EXPECT_TRUE(phone->IsSelected());
  EXPECT_FALSE(fid->IsSelected());
  // The change of selection is reported before the click, and the option that lost its selection
  // reports nothing.
  EXPECT_EQ(w.notes, (std::vector<std::string>{"selectchanged:phone_opt", "click:phone_opt"}));
  w.notes.clear();
  Control* login = w.FindControl(L"userLoginBtn");
  login->SetEnabled(false);
  // A disabled button swallows the click, and making it visible sends no notification either; the
  // same click counts again once it is enabled.
  SimulateClick(login);
  login->SetVisible(true);
  EXPECT_TRUE(w.notes.empty());
  login->SetEnabled(true);
  SimulateClick(login);
  EXPECT_EQ(w.notes, (std::vector<std::string>{"click:userLoginBtn"}));
  EXPECT_TRUE(login->HasHandCursor());
}

TEST(SkinControlsTest, EditsNotifyReturnAndTextChanges) {
  LayoutWindow w(L"UserLogin.xml");
  ASSERT_TRUE(w.CreateSkinWindow(0, L"", 0, 0));
  w.ShowWindow(true);
  auto* name = w.Find<Edit>(L"uname_redit");
  // The simulated keys go to the window, so the edit needs the focus to receive them.
  name->SetFocus();
  w.notes.clear();
  SimulateKey(w, Qt::Key_A);
  SimulateKey(w, Qt::Key_Return);
  // Return is reported as a notification and leaves no line break in the text.
  EXPECT_EQ(name->GetText(), L"a");
  EXPECT_EQ(w.notes, (std::vector<std::string>{"textchanged:uname_redit", "return:uname_redit"}));
  name->SetText(L"abc");  // a program change is not a user edit
  // Still the two notes from the keys: a handler that sets the text itself does not get called
  // again for its own change.
  EXPECT_EQ(w.notes.size(), 2u);
  auto* code = w.Find<Edit>(L"yzm_redit");
  code->SetText(L"123456");
  // The limit of four characters also holds for text set by the program: 123456 is cut to 1234.
  EXPECT_EQ(code->GetText(), L"1234");
}

TEST(SkinControlsTest, ListsTakeRowsFromItemLayouts) {
  LayoutWindow w(L"FileCheckUI.xml");
  ASSERT_TRUE(w.CreateSkinWindow(0, L"", 0, 0));
  auto* list = w.Find<List>(L"errinfo_list");
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->GetHeader());
  for (int i = 0; i < 30; ++i) {
    Control* row = w.BuildLayout(L"FileCheckListCellUI.xml", nullptr);
    ASSERT_TRUE(row);
    // The root of an item layout must be a list row class, since it is added to the list as it is.
    EXPECT_EQ(row->GetClass(), L"ListContainerElementUI");
    row->SetTag(i);
    // From here on the row belongs to the list; the test never deletes it.
    list->Add(row);
    // The label is looked up inside its row because all 30 rows use the same control names.
    row->FindControl(L"file_name_label")->SetText(L"file" + std::to_wstring(i));
  }
  EXPECT_EQ(list->GetCount(), 30);
  EXPECT_EQ(list->GetItemAt(29)->FindControl(L"file_name_label")->GetText(), L"file29");
  // The error panel takes the place of the waiting panel before the layout runs, so the positions
  // below are those of the state a user would see.
  w.FindControl(L"err_vlayout")->SetVisible(true);
  w.FindControl(L"init_vlayout")->SetVisible(false);
  w.ShowWindow(true);
  w.Relayout();
  // Header and rows are drawn where the layout puts them (the header sits above the row area).
  QWidget* top = w.widget();
  Container* header = list->GetHeader();
  EXPECT_EQ(header->GetPos().top(), list->GetPos().top());
  // GetPos is in window coordinates, while mapTo gives where the widget really is. Comparing the
  // two catches a widget that is offset within its parent although the layout computed the right
  // rectangle.
  EXPECT_EQ(header->widget()->mapTo(top, QPoint(0, 0)), header->GetPos().topLeft());
  Control* firstColumn = header->GetItemAt(0);
  ASSERT_TRUE(firstColumn);
  EXPECT_EQ(firstColumn->GetText(), L"文件名称");
  EXPECT_EQ(firstColumn->widget()->mapTo(top, QPoint(0, 0)), firstColumn->GetPos().topLeft());
  Control* firstRow = list->GetItemAt(0);
  // QRect::bottom() is the last row inside the rectangle: a header at 0 with height 30 ends at 29,
  // and the first list row starts at 30.
  EXPECT_EQ(firstRow->GetPos().top(), header->GetPos().bottom() + 1);
  EXPECT_EQ(firstRow->widget()->mapTo(top, QPoint(0, 0)), firstRow->GetPos().topLeft());
  list->SetScrollPos(100000);  // more rows than fit: the list scrolls
  EXPECT_GT(list->GetScrollPos(), 0);
  list->RemoveAll();
  EXPECT_EQ(list->GetCount(), 0);
}

TEST(SkinControlsTest, PicturesComeFromTheArchiveOrFromDisk) {
  testsupport::TempDir dir;
  // The odd size of 7 x 5 identifies the file: a picture of the archive could hardly pass for it.
  QImage img(7, 5, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString(dir.File("code.png"))));
  auto archive = SkinArchive::Default();
  // An archive is given, yet the full path is read from disk; a file that is missing there gives a
  // null picture and no substitute.
  EXPECT_EQ(LoadSkinPicture(archive.get(), dir.wpath() + L"code.png").size(), QSize(7, 5));
  EXPECT_FALSE(LoadSkinPicture(archive.get(), L"re_button.png").isNull());
  EXPECT_TRUE(LoadSkinPicture(archive.get(), dir.wpath() + L"missing.png").isNull());
}

TEST(SkinControlsTest, MarkupBecomesRichText) {
  // One string with a case of each kind: a colour span, a lone ampersand to escape, a bold tag to
  // keep, a {y 20} to drop, a line break, and a less-than sign that opens no tag and must be
  // escaped.
  QString html = MarkupToHtml(L"版本<c #0080FF>V1.0</c> & <b>x</b>{y 20}<n>2 < 3");
  EXPECT_TRUE(html.contains("<span style=\"color:#0080ff\">V1.0</span>")) << html.toStdString();
  EXPECT_TRUE(html.contains("&amp;"));
  EXPECT_TRUE(html.contains("<b>x</b>"));
  EXPECT_FALSE(html.contains("{y"));
  EXPECT_TRUE(html.contains("<br/>2 &lt; 3"));
  // Eight digits are alpha, red, green and blue: FF is the alpha and 00 80 FF the colour. Colour
  // names are not understood and give an invalid colour.
  EXPECT_EQ(ParseColor(L"#FF0080FF"), QColor(0, 0x80, 0xFF));
  EXPECT_FALSE(ParseColor(L"blue").isValid());
}

TEST(SkinControlsTest, LayoutScalesWithDpiAndFloatsKeepTheirPlace) {
  LayoutWindow w(L"MultiTabWebBrowerUI.xml");
  ASSERT_TRUE(w.CreateSkinWindow(0, L"", 0, 0));
  w.ShowWindow(true);
  w.Relayout();
  Control* bar = w.FindControl(L"aadaa");
  EXPECT_EQ(bar->GetHeight(), 45);
  // The window is 700 high and bottom() is inclusive, so the bar covers the rows 655 to 699 and
  // touches the lower edge.
  EXPECT_EQ(bar->GetPos().bottom(), 699);
  Control* exit = w.FindControl(L"exit_btn");
  EXPECT_EQ(exit->GetPos(), QRect(1100, 9, 60, 27));
  // 144 against the usual 96 is a factor of 1.5: 1200 x 700 becomes 1800 x 1050, and the bar's 45
  // becomes 67.5, which is cut to 67.
  w.SetDPI(144);
  w.Relayout();
  EXPECT_EQ(w.GetClientRect().size(), QSize(1800, 1050));
  EXPECT_EQ(bar->GetHeight(), 67);
}

TEST(SkinControlsTest, WindowFontRendersTheChineseTexts) {
  LayoutWindow w(L"HintUI.xml");
  ASSERT_TRUE(w.CreateSkinWindow(0, L"", 0, 0));
  // QFont may name a family that is not installed; the raw font is the one actually chosen, so its
  // name and glyphs are what counts.
  QRawFont raw = QRawFont::fromFont(w.DefaultFont());
  ASSERT_TRUE(raw.isValid());
  EXPECT_TRUE(raw.familyName().contains("CJK")) << raw.familyName().toStdString();
  for (QChar c : QString::fromUtf8("考试客户端是否关闭程序切出"))
    EXPECT_TRUE(raw.supportsCharacter(c)) << int(c.unicode());
}

// A control class of the test's own, as a window outside the kit brings one (a QR picture): it
// draws a bitmap stretched into its parent's area shrunk by one pixel, so the parent's border stays.
class BitmapControl : public Control {
 public:
  // The default colour is invalid until the layout's pixel attribute sets one; code that makes the
  // control at run time passes the colour here.
  explicit BitmapControl(QColor color = QColor()) : Control(L"BitmapUI"), color_(color) {}
  // Attributes other than pixel must go to the base class. Without that the name would be lost,
  // and FindControl could not find the control.
  void SetAttribute(const std::wstring& name, const std::wstring& value) override {
    if (name == L"pixel") color_ = ParseColor(value);
    else Control::SetAttribute(name, value);
  }
  void Paint(QPainter& p) override {
    // The target is the parent's area, so a control that has no parent yet has nothing to draw
    // into.
    if (!GetParent()) return;
    QImage bitmap(2, 2, QImage::Format_RGB32);
    bitmap.fill(color_);
    // Positions are in window coordinates, but the painter starts at this control's own corner,
    // hence the shift. For a parent at 10,10 of 60 x 50 the shrunk area is 11,11 of 58 x 48; with
    // the control also at 10,10 it is drawn at 1,1.
    QRect target = GetParent()->GetPos().adjusted(1, 1, -1, -1).translated(-GetPos().topLeft());
    p.drawImage(target, bitmap);
  }
  QColor color() const { return color_; }

 private:
  QColor color_;
};

class CustomControlWindow : public LayoutWindow {
 public:
  using LayoutWindow::LayoutWindow;
  std::vector<std::wstring> asked;

 protected:
  // Called for element names the kit has no class for. Null means the window does not know the
  // name either, and an unknown element makes the layout fail.
  Control* CreateControl(const std::wstring& className) override {
    asked.push_back(className);
    return className == L"Bitmap" ? new BitmapControl : nullptr;
  }
};

TEST(SkinControlsTest, WindowsBringTheirOwnControlClassesByLayoutName) {
  testsupport::TempDir dir;
  testsupport::WriteFile(
      dir.File("Custom.xml"),
      "<Window size=\"120,100\" bkcolor=\"#FFFFFFFF\"><VerticalLayout inset=\"10,10,10,10\">"
      "<VerticalLayout name=\"frame\" width=\"60\" height=\"50\" bordercolor=\"#FF0000FF\" bordersize=\"1\">"
      "<Bitmap name=\"code\" pixel=\"#FF00C000\"/></VerticalLayout>"
      "<Label name=\"after\" text=\"x\"/></VerticalLayout></Window>");
  auto folder = SkinArchive::FromFolder(dir.wpath());
  ASSERT_TRUE(folder);
  CustomControlWindow w(L"Custom.xml");
  w.SetArchive(folder);
  ASSERT_TRUE(w.CreateSkinWindow(0, L"", 0, 0));
  ASSERT_TRUE(w.GetRoot()) << QString::fromStdWString(w.error).toStdString();
  // Only the name the kit does not know reaches the window; its attributes reach the control.
  EXPECT_EQ(w.asked, std::vector<std::wstring>{L"Bitmap"});
  auto* code = w.Find<BitmapControl>(L"code");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->GetClass(), L"BitmapUI");
  EXPECT_EQ(code->color(), QColor(0, 0xC0, 0));
  ASSERT_TRUE(w.FindControl(L"after"));
  w.ShowWindow(true);
  w.Relayout();
  QRect frame = w.FindControl(L"frame")->GetPos();
  // The place follows from the layout's inset of 10 and the given width and height; the pixel
  // checks below rely on it.
  ASSERT_EQ(frame, QRect(10, 10, 60, 50));
  // Renders the widget into a picture, so the checks do not depend on what the screen shows.
  QImage shot = w.widget()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(frame.center())), QColor(0, 0xC0, 0));
  // The first pixel inside the border already has the bitmap's colour, while the border column at
  // the left edge stays blue. Five pixels beyond the right edge, at x = 74, the window's white
  // shows.
  EXPECT_EQ(QColor(shot.pixel(frame.left() + 1, frame.top() + 1)), QColor(0, 0xC0, 0));
  EXPECT_EQ(QColor(shot.pixel(frame.left(), frame.center().y())), QColor(0, 0, 0xFF));  // the border
  EXPECT_EQ(QColor(shot.pixel(frame.right() + 5, frame.center().y())), QColor(Qt::white));

  // Made at run time instead: the old picture goes with its control, the new one is drawn.
  auto* frameBox = w.Find<Container>(L"frame");
  // Removing the controls also ends the lookup by name; the code pointer from above must not be
  // used any more.
  frameBox->RemoveAll();
  EXPECT_EQ(w.FindControl(L"code"), nullptr);
  ASSERT_TRUE(frameBox->Add(new BitmapControl(QColor(0xC0, 0, 0))));
  w.Relayout();
  shot = w.widget()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(frame.center())), QColor(0xC0, 0, 0));
}

TEST(SkinControlsTest, ForeignWidgetsGoIntoAWindowFoundByHandle) {
  LayoutWindow w(L"WebBrowerContentItem.xml");
  Handle h = w.CreateSkinWindow(0, L"", 0, 0, QRect(0, 0, 800, 600));
  ASSERT_TRUE(h);
  QWidget* native = WidgetFromHandle(h);
  ASSERT_TRUE(native);
  EXPECT_EQ(native, w.widget());
  w.ShowWindow(true);
  w.Relayout();
  Control* area = w.FindControl(L"Browser_HLayout");
  ASSERT_TRUE(area);
  ASSERT_FALSE(area->GetPos().isEmpty());
  // A view put there at the area's rectangle sits where the layout shows the area.
  QPointer<QWidget> view = new QWidget;
  // Attached before it is placed, since the geometry of a child counts from its parent's corner.
  view->setParent(native);
  view->setGeometry(area->GetPos());
  // setParent hides a widget, so it has to be shown afterwards; childAt would skip a hidden one.
  view->show();
  EXPECT_EQ(view->mapTo(native, QPoint(0, 0)), area->GetPos().topLeft());
  EXPECT_EQ(native->childAt(area->GetPos().center()), view.data());
  // The window owns it: the view ends with the window, and a dead handle gives no widget.
  w.Destroy();
  // A deferred delete waits for an event loop, and none runs here, so it is carried out by hand
  // before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
  EXPECT_EQ(WidgetFromHandle(h), nullptr);
  // A window without a widget (the hidden dialog's kind) has none to give.
  Window plain;
  EXPECT_EQ(WidgetFromHandle(plain.Create()), nullptr);
}

// A child window with a surface of its own is a native window inside its parent's (not a widget
// the parent paints, not a window of the window manager's), at its place in the parent, and its
// parent may go first (the coordinator deletes the exam window while the monitor window's widget
// still waits for its deferred delete).
TEST(SkinControlsTest, ASurfaceChildIsANativeWindowInsideItsParents) {
  // Held by a pointer so that the parent can be ended while the child object lives on until the
  // end of the test.
  auto parent = std::make_unique<LayoutWindow>(L"WebBrowerContentItem.xml");
  ASSERT_TRUE(parent->CreateSkinWindow(0, L"", 0, 0, QRect(50, 40, 800, 600)));
  parent->ShowWindow(true);
  LayoutWindow child(L"FaceMonitorUI.xml");
  ASSERT_TRUE(child.CreateSkinWindow(parent->handle(), L"", 0, 0));
  ASSERT_TRUE(child.MakeSurfaceChildOf(parent->handle()));
  // There is no parent with handle 0, so the call is refused; the checks below show that the child
  // keeps the parent it has.
  EXPECT_FALSE(child.MakeSurfaceChildOf(0));
  // SWP_NOSIZE makes the two zeros meaningless: the child keeps the 214 x 160 of its layout.
  child.SetWindowPos(ZOrder::TopMost, 586, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_TRUE(child.GetStyle() & WS_CHILD);
  EXPECT_EQ(child.GetParentHandle(), parent->handle());
  ASSERT_TRUE(child.widget()->windowHandle());
  // The link is between the native windows, not between the widgets: the widget has no parent, so
  // deleting the parent's widget does not delete it as a child.
  EXPECT_EQ(child.widget()->parentWidget(), nullptr);
  EXPECT_EQ(child.widget()->windowHandle()->parent(), parent->widget()->windowHandle());
  // Placed in the parent's window (the offscreen platform has no window inside another to map
  // it to the screen; the e2e face run checks it on the screen).
  EXPECT_EQ(child.widget()->geometry(), QRect(586, 100, 214, 160));
  EXPECT_TRUE(child.IsVisible());
  EXPECT_TRUE(child.IsExposed());
  EXPECT_TRUE(child.IsTopMost());
  // The kit remembers the topmost state, but the flag for the window manager stays off because the
  // window lies inside another one.
  EXPECT_FALSE(child.widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // Saved because the handle is checked after the window behind it has been destroyed.
  const Handle childHandle = child.handle();
  parent.reset();  // destroys the child first (it is owned), then deletes the parent's widget at once
  EXPECT_FALSE(IsWindow(childHandle));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The child object is still alive and must give null, not a pointer to the deleted widget.
  EXPECT_EQ(child.widget(), nullptr);
}

}  // namespace

// The start window's loading animation runs only while it can be seen: hidden, minimised or under
// a modal prompt of another window, no timer runs and no frame is drawn; it goes on afterwards.
TEST(SkinControlsTest, AnimationPausesWhileItCannotBeSeen) {
  LayoutWindow w(L"StartUI.xml");
  ASSERT_TRUE(w.CreateSkinWindow(0, L"", 0, 0));
  w.ShowWindow(true);
  w.Relayout();
  auto* anim = w.Find<Animation>(L"start_anim");
  ASSERT_NE(anim, nullptr);
  const int first = anim->GetFrame();
  // The animation has to be seen moving first; otherwise one that never started would pass the
  // checks for a pause.
  ASSERT_TRUE(testsupport::WaitFor([&] { return anim->GetFrame() != first; }, std::chrono::seconds(5)));

  w.ShowWindow(false);
  ASSERT_TRUE(testsupport::WaitFor([&] { return !anim->IsRunning(); }, std::chrono::seconds(2)));
  int frame = anim->GetFrame();
  // The condition is never true, so this just runs the event loop for 300 ms, in which a timer
  // still active would draw another frame.
  testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(anim->GetFrame(), frame);
  // IsPlaying tells that the animation was started and not stopped, IsRunning that its timer is
  // active. A pause changes the second one alone, and that is how the animation can go on by
  // itself; Stop at the end clears both.
  EXPECT_TRUE(anim->IsPlaying());
  w.ShowWindow(true);
  ASSERT_TRUE(testsupport::WaitFor([&] { return anim->GetFrame() != frame; }, std::chrono::seconds(5)));

  w.widget()->showMinimized();
  ASSERT_TRUE(testsupport::WaitFor([&] { return !anim->IsRunning(); }, std::chrono::seconds(2)));
  w.widget()->showNormal();
  ASSERT_TRUE(testsupport::WaitFor([&] { return anim->IsRunning(); }, std::chrono::seconds(2)));

  // A prompt of another window in its modal loop.
  LayoutWindow prompt(L"HintUI.xml");
  ASSERT_TRUE(prompt.CreateSkinWindow(0, L"", 0, 0));
  prompt.ShowWindow(true);
  bool pausedUnderPrompt = false, frameKept = false;
  // Gives the animation 50 ms inside the prompt's loop to notice it. The frame is then compared
  // 300 ms later, and the results are kept in flags to be checked after the loop.
  QTimer::singleShot(50, [&] {
    pausedUnderPrompt = !anim->IsRunning();
    frame = anim->GetFrame();
    QTimer::singleShot(300, [&] {
      frameKept = anim->GetFrame() == frame;
      // Must be reached on this path whatever the flags say, or RunModalLoop would not return and
      // the test would hang.
      EndModalLoop(prompt.handle(), 1);
    });
  });
  EXPECT_EQ(RunModalLoop(prompt.handle()), 1);
  EXPECT_TRUE(pausedUnderPrompt);
  EXPECT_TRUE(frameKept);
  EXPECT_TRUE(anim->IsRunning());

  anim->Stop();
  EXPECT_FALSE(anim->IsRunning());
  EXPECT_FALSE(anim->IsPlaying());
}

namespace {

// A see-through layout shown on a screen without a compositing manager: its transparent parts
// are cut out of the window, what it paints stays, and the shape follows a picture that changes;
// a compositor that comes takes the shape away.
TEST(SkinTranslucencyTest, WithoutACompositorTheTransparentPartsAreCutOut) {
  // The setting is global, so it is put back by a destructor: a failed ASSERT returns early, and
  // later tests would otherwise run as if there were no compositor.
  struct Compositor {
    Compositor() { kit::SetCompositorPresent(false); }
    ~Compositor() { kit::SetCompositorPresent(true); }
  } noCompositor;
  LayoutWindow w(L"TopUI.xml");
  ASSERT_NE(w.CreateSkinWindow(0, L"top", WS_POPUP, 0), 0u);
  w.ShowWindow(true, false);
  Control* face = w.FindControl(L"face_label");
  ASSERT_NE(face, nullptr);
  face->SetBkImage(L"rong/rong_00040.png");  // a frame with the corner marks
  QWidget* widget = w.widget();
  auto settled = [&] {
    // Several passes, because handling one event can post another, such as a repaint after a
    // layout and a new shape after the repaint.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };
  settled();
  const QRect label = face->GetPos();
  // In Qt an empty mask means no shape at all, so the whole window shows. This is checked first
  // since an empty region contains no point, and the corner check below would pass without any
  // cut-out.
  EXPECT_FALSE(widget->mask().isEmpty()) << "no shape";
  EXPECT_FALSE(widget->mask().contains(QPoint(5, 5))) << "the transparent corner is still part of the window";
  EXPECT_TRUE(widget->mask().intersects(label)) << "the marks were cut out";
  // The hint below the frame goes and comes: the shape follows.
  Control* eye = w.FindControl(L"eye_hint_label");
  ASSERT_NE(eye, nullptr);
  // The place is noted while the hint is visible, so that the check after hiding it looks at the
  // same spot.
  const QPoint hint = eye->GetPos().center();
  eye->SetVisible(false);
  w.Relayout();
  settled();
  EXPECT_FALSE(widget->mask().contains(hint));
  eye->SetVisible(true);
  w.Relayout();
  settled();
  // Asks for the position again, since the layout has run twice since it was noted.
  EXPECT_TRUE(widget->mask().contains(eye->GetPos().center())) << "the shape does not follow the picture";
  // A compositor draws the window as it is: no shape.
  kit::SetCompositorPresent(true);
  settled();
  EXPECT_TRUE(widget->mask().isEmpty());
}

}  // namespace
