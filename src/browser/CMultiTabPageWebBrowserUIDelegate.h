#pragma once
// The exam window's owner (the coordinator), in slot order. OnFaceCheckRequested,
// OnFaceMonitorRequested, OnScreenCuttingRequested, OnScreenCaptureRequested and OnWebCookiesReady
// answer the page's requests and are called on the engine's UI thread; the others come from the
// window's message handlers. The implementation copies what it needs and posts; it never blocks.
#include <string>

class CMultiTabPageWebBrowserUIDelegate {
 public:
  virtual ~CMultiTabPageWebBrowserUIDelegate() = default;
  // The window is gone (its final message). Not called for a window deleted by its owner while
  // it still lived (an exam window replaced by a new one).
  virtual void OnExamWindowClosed() = 0;
  // The engine refused a browser of this window.
  virtual void OnBrowserCreationFailed() = 0;
  // Not called by the exam window.
  virtual void OnReturnToLogin() = 0;
  // The exam page logged out.
  virtual void OnWebLogout() = 0;
  virtual void OnFaceCheckRequested() = 0;
  virtual void OnFaceMonitorRequested(const std::string& config) = 0;    // UTF-8 JSON
  virtual void OnScreenCuttingRequested(const std::string& config) = 0;  // UTF-8 JSON
  virtual void OnScreenCaptureRequested(const std::string& config) = 0;  // UTF-8 JSON
  // The page's cookies are in the global login list (text is empty).
  virtual void OnWebCookiesReady(const std::string& text) = 0;
};
