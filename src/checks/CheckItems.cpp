/*
 * Holds the fixed table of names, pictures and hints that the runner and the check window both
 * index by item number.
 */
#include "checks/CheckItems.h"

namespace checks {

const std::array<CheckItem, kCheckItemCount>& CheckItems() {
  // The rows must stay in the order of CheckIndex. An eleventh row would not compile, but a
  // missing one would, leaving null pointers in the last entry.
  static const std::array<CheckItem, kCheckItemCount> items = {{
      {L"网络环境检测", L"checkImage/wangluo.png", L"有网络接入", L"没有网络访问,请检测网络环境后重试"},
      {L"时间检测", L"checkImage/shijian.png", L"检测电脑时间与北京时间一致",
       L"系统检测到您的电脑日期与实际时间不符,请调整后重试"},
      {L"冲突检测", L"checkImage/yichang.png", L"未检测到冲突软件运行", L"检测异常"},
      {L"客户端文件检测", L"checkImage/wenjian.png", L"正常", L"缺失%s文件,请检查安装包后重试"},
      {L"虚拟机检测", L"checkImage/xuniji.png", L"未检测到虚拟机运行", L"检测到虚拟机运行,请关闭虚拟机后重试"},
      {L"键盘检测", L"checkImage/jianpan.png", L"检测到一个键盘,已屏蔽快捷键", L"检测到多个键盘,已屏蔽快捷键"},
      {L"虚拟摄像头检测", L"checkImage/xunishexiangtou.png", L"未检测到虚拟摄像头",
       L"检测到虚拟摄像头运行,请关闭虚拟摄像头"},
      {L"摄像头检测", L"checkImage/shexiangtou.png", L"检测到摄像头", L"未检测到摄像头,请检查摄像头连接"},
      {L"显示器检测", L"checkImage/pingmu.png", L"检测到只有一个显示器", L"检测到多个显示器连接,请检查显示连接后重试"},
      {L"远程桌面检测", L"checkImage/yuancheng.png", L"未检测到远程控制", L"检测到正在远程控制,请退出后重试"},
  }};
  return items;
}

}  // namespace checks
