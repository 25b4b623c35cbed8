#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include "platform/desktop/KeyboardHook.h"

using namespace desktop;

TEST(KeyDecision, TableOfCombinations) {
  struct Case {
    const char* name;
    unsigned vk;
    bool alt, ctrl, swallow;
    bool super = false;
  };
  const Case cases[] = {
      {"Alt+Tab", VK_TAB, true, false, true},
      {"Ctrl+Alt+Tab", VK_TAB, true, true, true},
      {"Tab", VK_TAB, false, false, false},
      {"Ctrl+Tab", VK_TAB, false, true, false},
      {"Alt+F4", VK_F4, true, false, true},
      {"F4", VK_F4, false, false, false},
      {"Alt+F8 passes", VK_F8, true, false, false},
      {"Alt+F1", VK_F1, true, false, true},
      {"Alt+F24", VK_F24, true, false, true},
      {"plain F1 passes", VK_F1, false, false, false},
      {"Ctrl+F5 passes", VK_F1 + 4, false, true, false},
      {"Escape", VK_ESCAPE, false, false, true},
      {"Ctrl+Escape", VK_ESCAPE, false, true, true},
      {"Alt+Escape", VK_ESCAPE, true, false, true},
      {"left Super", VK_LWIN, false, false, true},
      {"right Super", VK_RWIN, false, false, true},
      {"letter A with Alt", 0x41, true, false, false},
      {"key past F24 with Alt", VK_F24 + 1, true, false, false},
      // What an X desktop adds.
      {"Alt+Space", VK_SPACE, true, false, true},
      {"Space", VK_SPACE, false, false, false},
      {"Ctrl+Alt+Left", VK_LEFT, true, true, true},
      {"Ctrl+Alt+Down", VK_DOWN, true, true, true},
      {"Alt+Left passes", VK_LEFT, true, false, false},
      {"Ctrl+Left passes", VK_LEFT, false, true, false},
      {"Ctrl+Alt+Backspace", VK_BACK, true, true, true},
      {"Backspace passes", VK_BACK, false, false, false},
      {"Ctrl+Alt+F8", VK_F8, true, true, true},
      {"Print", VK_SNAPSHOT, false, false, true},
      {"Super+1", 0x31, false, false, true, true},
      {"Super+D", 0x44, false, false, true, true},
      {"plain 1 passes", 0x31, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShouldSwallowKey(c.vk, c.alt, c.ctrl, c.super), c.swallow) << c.name;
  }
}

TEST(KeyDecision, KeysymAndQtKeyMapOntoTheTable) {
  EXPECT_EQ(VirtualKeyFromKeysym(0xff1b), VK_ESCAPE);
  EXPECT_EQ(VirtualKeyFromKeysym(0xfe20), VK_TAB);  // Shift+Tab
  EXPECT_EQ(VirtualKeyFromKeysym(0xffeb), VK_LWIN);
  EXPECT_EQ(VirtualKeyFromKeysym(0xffec), VK_RWIN);
  EXPECT_EQ(VirtualKeyFromKeysym(0xffbe), VK_F1);
  EXPECT_EQ(VirtualKeyFromKeysym(0xffc5), VK_F8);
  EXPECT_EQ(VirtualKeyFromKeysym(0xffd5), VK_F24);
  EXPECT_EQ(VirtualKeyFromKeysym(0xff50), 0u);  // Home: outside the table
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Escape), VK_ESCAPE);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Backtab), VK_TAB);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_F4), VK_F4);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_F24), VK_F24);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Home), 0u);
  // The kit's window keys come from the same table: letters and digits, both Enter keys.
  EXPECT_EQ(VirtualKeyFromKeysym('a'), 0x41u);
  EXPECT_EQ(VirtualKeyFromKeysym('z'), 0x5Au);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Z), 0x5Au);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_9), 0x39u);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Enter), VK_RETURN);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_F24 + 1), 0u);
  // Qt names Super_L Meta on X11, and Alt+Print SysReq.
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Meta), VK_LWIN);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_SysReq), VK_SNAPSHOT);
  EXPECT_EQ(VirtualKeyFromKeysym(0xff54), VK_DOWN);
}
