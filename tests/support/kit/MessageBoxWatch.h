#pragma once
// For tests of code that shows the kit's message box: while a watch lives, every message box that
// comes up (the real one, as the candidate sees it) is recorded and answered with its OK button.
// It looks at the application's top-level windows every few milliseconds, also inside the box's
// own loop. GUI thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/MessageBox.h"

class QTimer;

namespace testsupport {

class MessageBoxWatch {
 public:
  struct Box {
    std::wstring text;
    std::wstring caption;
    kit::MessageBoxIcon icon = kit::MessageBoxIcon::None;
  };

  MessageBoxWatch();
  ~MessageBoxWatch();
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

  // The boxes answered so far, in order.
  const std::vector<Box>& Boxes() const { return boxes_; }

 private:
  void Look();

  std::unique_ptr<QTimer> timer_;
  std::vector<Box> boxes_;
};

}  // namespace testsupport
