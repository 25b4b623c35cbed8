// Every test binary runs with the locale of its environment (as the program does) and a Qt
// application object, so window tests and plain tests share one main.
#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

#include "platform/os/Os.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Tests read the debugger output (the program switches it on only with its debug switch).
  os::SetDebugOutput(true);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
