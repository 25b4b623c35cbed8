#include "support/kit/ModalWindowWatch.h"

#include <QCoreApplication>
#include <QTimer>

namespace testsupport {

ModalWindowWatch::ModalWindowWatch(std::function<void(kit::SkinWindow&)> action) : action_(std::move(action)) {
  // A loop that runs already (the test's own) is not one the watch was made for.
  if (kit::Handle running = kit::InnermostModalWindow()) seen_.insert(running);
  listener_ = kit::AddModalLoopListener([this] { OnModalChange(); });
}

ModalWindowWatch::~ModalWindowWatch() {
  *alive_ = false;
  kit::RemoveModalLoopListener(listener_);
}

void ModalWindowWatch::OnModalChange() {
  const kit::Handle h = kit::InnermostModalWindow();
  if (!h || !seen_.insert(h).second) return;
  // The listener runs as the loop starts; the action runs in it.
  QTimer::singleShot(0, QCoreApplication::instance(), [alive = alive_, action = action_, h] {
    if (!*alive) return;
    if (auto* w = dynamic_cast<kit::SkinWindow*>(kit::FromHandle(h))) action(*w);
  });
}

}  // namespace testsupport
