#pragma once
// Liveness: per-frame eye measures of the candidate's face, added up while the camera samples
// (CheckAll), and the judgement whether the candidate blinked (EvaluateLiveAction). The
// process-wide liveness wrapper (created on first use, thread-safe; finalised at exit). Frames are
// 8-bit grey, stride = width. Failures are logged to "dy_err.txt" and give false; a failed init
// leaves the handle null and every later check false without calling the engine.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vision/VisionApi.h"

class CDynamicLiveDetect {
 public:
  // The program's one liveness detector: models from the executable's folder + "models/".
  static CDynamicLiveDetect& Instance();

  explicit CDynamicLiveDetect(const std::string& modelDir);
  ~CDynamicLiveDetect();
  CDynamicLiveDetect(const CDynamicLiveDetect&) = delete;
  CDynamicLiveDetect& operator=(const CDynamicLiveDetect&) = delete;

  // Measures one frame; a measured face appends its record. False (logged) when there is no
  // handle or the engine measured nothing (no face, a face out of place, a bad frame).
  bool CheckAll(const unsigned char* pixels, int width, int height);
  // Did the records show a blink: A falling while both eyes are open, rising while both are
  // closed, both open again? Success empties the records; otherwise they stay.
  bool EvaluateLiveAction();
  void ClearLiveRecords();
  // Appends one record (what CheckAll does with a measured frame).
  void AddRecord(const vision::LiveRecord& record);
  std::vector<vision::LiveRecord> Records() const;
  size_t RecordCount() const;
  bool HasHandle() const { return handle_ != nullptr; }

  // The judgement itself, on a copy of the records.
  static bool IsLiveAction(const std::vector<vision::LiveRecord>& records);
  // A record as the caller prepares it before a measurement (zero; measures and quality -1).
  static vision::LiveRecord EmptyRecord();

 private:
  bool Init();

  vision::LiveDetectorHandle handle_ = nullptr;
  bool initialised_ = false;
  std::string modelDir_;
  mutable std::mutex liveLock_;  // the liveness lock: the records
  std::vector<vision::LiveRecord> records_;
};
