#include "app/BrowserRuntime.h"

namespace app {

int BrowserRuntime::Start(int& argc, char** argv, bool* initialised) {
  *initialised = false;
  return -1;
}

void BrowserRuntime::Shutdown() {}

}  // namespace app
