#pragma once
// The virtual-key codes of the program and the one table that maps Qt key codes and X keysyms
// onto them. The kit's key messages (WM_KEYDOWN / WM_SYSKEYDOWN, wParam) and the desktop layer's
// keyboard hook both read it, so a key means the same code in a window's message filter and in
// the lock-down's decision. Header only (constexpr), so the desktop layer needs no kit library;
// any thread.
#include <QtCore/qnamespace.h>

#include <cstddef>

namespace kit {

// Virtual-key codes with the values the program's key handling uses. Letters and digits are their
// upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
enum VirtualKey : unsigned {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C,  // Print Screen
  VK_LWIN = 0x5B,
  VK_RWIN = 0x5C,
  VK_F1 = 0x70,
  VK_F4 = 0x73,
  VK_F8 = 0x77,
  VK_F24 = 0x87,
};

// One row: `count` consecutive keys starting at these codes. Several rows may name the same
// virtual key (Tab and Shift+Tab, Return and keypad Enter); the first row that matches wins.
struct VirtualKeyRow {
  unsigned vk;
  int qtKey;
  unsigned keysym;  // X keysym at level 0
  unsigned count = 1;
};

inline constexpr VirtualKeyRow kVirtualKeyTable[] = {
    {VK_TAB, Qt::Key_Tab, 0xff09},
    {VK_TAB, Qt::Key_Backtab, 0xfe20},  // ISO_Left_Tab: Shift+Tab
    {VK_RETURN, Qt::Key_Return, 0xff0d},
    {VK_RETURN, Qt::Key_Enter, 0xff8d},  // keypad Enter
    {VK_ESCAPE, Qt::Key_Escape, 0xff1b},
    {VK_SPACE, Qt::Key_Space, 0x0020},
    {VK_BACK, Qt::Key_Backspace, 0xff08},
    {VK_LEFT, Qt::Key_Left, 0xff51, 4},  // Left, Up, Right, Down in all three numberings
    {VK_SNAPSHOT, Qt::Key_Print, 0xff61},
    {VK_SNAPSHOT, Qt::Key_SysReq, 0xff15},  // Alt+Print
    {VK_LWIN, Qt::Key_Super_L, 0xffeb},
    {VK_RWIN, Qt::Key_Super_R, 0xffec},
    {VK_LWIN, Qt::Key_Meta, 0xffeb},  // Qt on X11 reports Super_L as Meta
    {VK_F1, Qt::Key_F1, 0xffbe, 24},
    {0x30, Qt::Key_0, 0x0030, 10},
    {0x41, Qt::Key_A, 0x0061, 26},  // keysyms of the unshifted letters are lower case
};

// Qt key code to virtual-key code; 0 for keys outside the table.
constexpr unsigned VirtualKeyFromQtKey(int qtKey) {
  for (const VirtualKeyRow& r : kVirtualKeyTable)
    if (qtKey >= r.qtKey && static_cast<long long>(qtKey) < static_cast<long long>(r.qtKey) + r.count)
      return r.vk + static_cast<unsigned>(qtKey - r.qtKey);
  return 0;
}

// X keysym to virtual-key code; 0 for keys outside the table.
constexpr unsigned VirtualKeyFromKeysym(unsigned keysym) {
  for (const VirtualKeyRow& r : kVirtualKeyTable)
    if (keysym >= r.keysym && keysym < r.keysym + r.count) return r.vk + (keysym - r.keysym);
  return 0;
}

}  // namespace kit
