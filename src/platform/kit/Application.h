#pragma once
// The application base: owns the one Qt application object (and so the only event loop) of the
// process. Qt attributes and Chromium switches that must precede it are set by the caller before
// constructing this object.
#include <memory>

class QApplication;

namespace kit {

class Application {
 public:
  // Main thread. argc must outlive the object (Qt keeps a reference).
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static bool Exists();

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace kit
