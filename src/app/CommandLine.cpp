#include "app/CommandLine.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/Strings.h"
#include "common/Version.h"
#include "platform/desktop/Desktop.h"
#include "platform/os/Os.h"

namespace app {
namespace {

bool Chinese() {
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  return messages && std::strncmp(messages, "zh", 2) == 0;
}

void Print(std::FILE* to, const std::string& utf8) {
  const std::string text = common::Utf8ToAnsi(utf8);
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

std::string Help() {
  if (Chinese())
    return "用法：TavroWebExamSystem [--help] [--version]\n"
           "考试客户端：锁定桌面，打开考试网站，进行人脸核验和考试监控。\n"
           "请在考生的图形桌面中启动（菜单项“考试客户端”或 tavro-exam-client）。\n"
           "\n"
           "  --help      显示本说明并退出\n"
           "  --version   显示版本并退出\n"
           "\n"
           "院校的文件（settings.ini、UserExamInfo.db、config.ini、conf_ini/、face_check_config.ini）\n"
           "放在程序目录中，程序只读取它们。每个账户的日志在 ~/.local/state/TavroWebExamSystem/log/\n"
           "（$XDG_STATE_HOME），程序目录的 log/ 属于本账户时则在那里。\n"
           "退出状态：0 正常结束；1 启动未能完成（检查未通过、数据库无法打开、没有桌面等）。\n";
  return "Usage: TavroWebExamSystem [--help] [--version]\n"
         "The exam client: locks the desktop down, opens the exam site, checks the candidate's face\n"
         "and supervises the exam. Start it from the candidate's graphical desktop (the menu entry\n"
         "\"考试客户端\" or tavro-exam-client).\n"
         "\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "The institution's files (settings.ini, UserExamInfo.db, config.ini, conf_ini/,\n"
         "face_check_config.ini) live in the program folder and are only read. Each account's logs\n"
         "are in ~/.local/state/TavroWebExamSystem/log/ ($XDG_STATE_HOME), or in the program\n"
         "folder's log/ when that folder is this account's.\n"
         "Exit status: 0 a normal end; 1 the start did not complete (a check failed, the database\n"
         "could not be opened, no desktop, ...).\n";
}

// Qt's platform as the program will get it: -platform NAME / -platform=NAME, else $QT_QPA_PLATFORM.
std::string QtPlatform(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    for (const char* option : {"-platform", "--platform"}) {
      const std::string name = option;
      if (arg == name && i + 1 < argc) return argv[i + 1];
      if (arg.rfind(name + "=", 0) == 0) return arg.substr(name.size() + 1);
    }
  }
  return os::GetEnv("QT_QPA_PLATFORM");
}

}  // namespace

int AnswerCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A Chromium helper started as this program (never by Qt WebEngine, which has its own): its
    // switches are not ours to answer.
    if (arg.rfind("--type=", 0) == 0) return -1;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Print(stdout, Help());
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      Print(stdout, "TavroWebExamSystem " + common::GetFileVersionString() + "\n");
      return 0;
    }
  }
  // The exam needs an X11 desktop (its windows, the lock-down). Another Qt platform chosen on
  // purpose (offscreen, vnc, ...) is Qt's to judge.
  const std::string platform = QtPlatform(argc, argv);
  if ((platform.empty() || platform.rfind("xcb", 0) == 0) && !desktop::DisplayReachable()) {
    const std::string display = os::GetEnv("DISPLAY");
    if (Chinese())
      Print(stderr, "TavroWebExamSystem：需要图形桌面才能运行：" +
                        (display.empty() ? std::string("没有设置 DISPLAY") : "无法连接 X 显示 " + display) +
                        "。请在考生的桌面会话中启动考试客户端。\n");
    else
      Print(stderr,
            "TavroWebExamSystem: needs a graphical desktop: " +
                (display.empty() ? std::string("DISPLAY is not set") : "cannot connect to the X display " + display) +
                ". Start the exam client from the candidate's desktop session.\n");
    return 1;
  }
  return -1;
}

}  // namespace app
