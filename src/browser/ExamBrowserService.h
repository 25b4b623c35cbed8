#pragma once
// What the coordinator reads of the exam browser window's state (browser::ExamBrowserWindows).
class ExamBrowserService {
 public:
  virtual ~ExamBrowserService() = default;
  // Any thread: the exam browser has handled a face-check result since its last browser closed.
  virtual bool FaceCheckDone() = 0;
};
