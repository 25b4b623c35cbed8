#pragma once
#include "support/XvfbFixture.h"

// One X server for the whole test program, started on first use.
inline testsupport::XvfbFixture& SharedXvfb() {
  static testsupport::XvfbFixture server;
  return server;
}
