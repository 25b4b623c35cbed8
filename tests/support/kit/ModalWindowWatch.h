#pragma once
// For window tests that answer a prompt: while a watch lives, action runs on each skinned window
// whose modal loop starts (once per window, inside its loop, as the candidate faces it). Built on
// the kit's modal-loop listener, so it sees exactly what the program runs modally. GUI thread.
#include <functional>
#include <memory>
#include <set>

#include "platform/kit/SkinWindow.h"

namespace testsupport {

class ModalWindowWatch {
 public:
  explicit ModalWindowWatch(std::function<void(kit::SkinWindow&)> action);
  ~ModalWindowWatch();
  ModalWindowWatch(const ModalWindowWatch&) = delete;
  ModalWindowWatch& operator=(const ModalWindowWatch&) = delete;

 private:
  void OnModalChange();

  std::function<void(kit::SkinWindow&)> action_;
  std::set<kit::Handle> seen_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int listener_ = 0;
};

}  // namespace testsupport
