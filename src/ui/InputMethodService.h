#pragma once
// What the coordinator asks of the input-method manager. GUI thread only.
class InputMethodService {
 public:
  virtual ~InputMethodService() = default;
  // Reads the exam's input-method rules and disables the methods they forbid.
  virtual void InitInputMethods() = 0;
  // Enables the input methods again (exit procedure).
  virtual void RestoreInputMethods() = 0;
};
