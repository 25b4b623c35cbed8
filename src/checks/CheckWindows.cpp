/*
 * Registers a maker for each of the two check windows, which builds the window object and then its
 * native window. A maker returns null when the request has no delegate of the right type or when
 * creation fails.
 */
#include "checks/CheckWindows.h"

#include "checks/CExamCheckUI.h"
#include "checks/CFileCheckUI.h"
#include "ui/WindowIds.h"

namespace checks {

void RegisterWindows(WindowFactory& factory) {
  factory.Register(ui::IDW_FILE_CHECK, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    auto* delegate = r.Delegate<CFileCheckUIDelegate>();
    if (!delegate) return nullptr;
    auto w = std::make_unique<CFileCheckUI>(delegate);
    // On failure the unique pointer destroys the half-made object on return.
    if (!w->Create(r.notify)) return nullptr;
    return w;
  });
  factory.Register(ui::IDW_EXAM_CHECK, [](const WindowRequest& r) -> std::unique_ptr<kit::Window> {
    auto* delegate = r.Delegate<CExamCheckUIDelegate>();
    if (!delegate) return nullptr;
    auto w = std::make_unique<CExamCheckUI>(delegate);
    if (!w->Create(r.notify)) return nullptr;
    return w;
  });
}

}  // namespace checks
