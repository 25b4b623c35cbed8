#pragma once
// The input-method manager of the lock-down (process-wide, created on first use): only the input
// methods that config.ini allows stay enabled during the exam, one of the configured defaults is
// made the default, and everything disabled is enabled again at exit.
//
// Thread notes: InitInputMethod and SetInputMethodEnable run on the GUI thread,
// ChangeInputMethodEnable on the input-check window's worker. A small lock keeps the lists
// consistent should the exit procedure run while an abandoned check worker is still busy.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/input/InputProfiles.h"
#include "ui/InputMethodService.h"

class CInputMethodManage final : public InputMethodService {
 public:
  // The process-wide manager on the IBus profiles (InitData has run).
  static CInputMethodManage& Instance();

  // A manager on other profiles (tests); runs InitData.
  explicit CInputMethodManage(std::unique_ptr<input::InputProfiles> profiles);
  ~CInputMethodManage() override;
  CInputMethodManage(const CInputMethodManage&) = delete;
  CInputMethodManage& operator=(const CInputMethodManage&) = delete;

  // Checks the profile manager; failures go to input.txt. True when it can be used.
  bool InitData();
  // Collects the enabled input methods of language 2052 and remembers the active one. Returns
  // whether the manager objects exist.
  bool InitInputMethod();
  // Keeps enabled what contains an allowed name, disables the rest, makes the first enabled one
  // that contains a default name the default (*ok true then).
  void ChangeInputMethodEnable(const std::vector<std::wstring>& allowed, const std::vector<std::wstring>& defaults,
                               bool* ok);
  // Enables again everything ChangeInputMethodEnable disabled (the exit procedure).
  void SetInputMethodEnable();

  // The coordinator's two steps (InputMethodService).
  void InitInputMethods() override { InitInputMethod(); }
  void RestoreInputMethods() override { SetInputMethodEnable(); }

  // config.ini beside the executable: [USE_INPUT] field and [DEFAULT_INPUT] field, protected
  // values separated by "|"; each empty list becomes "微软拼音".
  static void ReadInputConfig(std::vector<std::wstring>* allowed, std::vector<std::wstring>* defaults);
  // The check window's work: config.ini, then ChangeInputMethodEnable; returns the ok flag.
  bool RunInputCheck();

  std::vector<std::wstring> EnabledInputMethods() const;
  std::vector<std::wstring> DisabledInputMethods() const;
  // The input method active at start, later the one made default.
  std::wstring CurrentInputMethod() const;

 private:
  std::unique_ptr<input::InputProfiles> profiles_;
  mutable std::mutex mutex_;
  std::vector<input::InputProfile> enabled_;
  std::vector<input::InputProfile> disabled_;
  std::wstring current_;
};
