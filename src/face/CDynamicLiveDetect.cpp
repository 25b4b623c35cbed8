/*
 * Collects eye measures frame by frame and looks for a blink in their sequence. CheckAll lets the
 * engine measure a frame and appends the record; EvaluateLiveAction judges a copy of all records
 * and empties them on success. Engine calls go through FaceLibraryGuard, whose false result means
 * the call did not complete. liveLock_ guards the records but is not held during an engine call or
 * the judgement.
 */
#include "face/CDynamicLiveDetect.h"

#include <cstring>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "face/FaceLibraryGuard.h"
#include "common/DebugSwitches.h"

namespace {

constexpr const wchar_t* kLogName = L"dy_err.txt";
// Where the engine looks for the face: box top-left in x 200..400, y 100..300 (a 640 x 480 frame).
constexpr int kAreaX = 200;
constexpr int kAreaY = 100;
constexpr int kAreaWidth = 200;
constexpr int kAreaHeight = 200;

}  // namespace

CDynamicLiveDetect& CDynamicLiveDetect::Instance() {
  static CDynamicLiveDetect instance(common::WideToAnsi(common::GetExeDir()) + "models/");
  return instance;
}

// Init runs in the body because it reads modelDir_, which must be set by then.
CDynamicLiveDetect::CDynamicLiveDetect(const std::string& modelDir) : modelDir_(modelDir) { initialised_ = Init(); }

CDynamicLiveDetect::~CDynamicLiveDetect() {
  if (handle_ != nullptr) {
    vision::LiveDetectorHandle handle = handle_;
    face::FaceLibraryGuard::Call(kLogName, "CDynamicLiveDetect::~CDynamicLiveDetect", "NDynamicLiveDetector_Finalize",
                                 [&] { vision::NDynamicLiveDetector_Finalize(handle); });
    handle_ = nullptr;
  }
}

bool CDynamicLiveDetect::Init() {
  const vision::LibraryParams params;
  int code = -1;
  common::DebugEcho("NDynamicLiveDetector_Init|start\r\n");
  const bool returned = face::FaceLibraryGuard::Call(
      kLogName, "CDynamicLiveDetect::Init", "NDynamicLiveDetector_Init",
      [&] { code = vision::NDynamicLiveDetector_Init(&params, &handle_, modelDir_.c_str(), modelDir_.c_str(), 0); });
  common::DebugEcho("NDynamicLiveDetector_Init|End\r\n");
  if (!returned || code < 0) {
    handle_ = nullptr;
    // Only a call that returned has set a code worth logging.
    if (returned) {
      common::WriteLog(kLogName, common::FormatNarrow("fun:[%s],path:[%s],code:[%d]\r\n", "CDynamicLiveDetect::Init",
                                                      modelDir_.c_str(), code));
    }
    return false;
  }
  return true;
}

vision::LiveRecord CDynamicLiveDetect::EmptyRecord() {
  vision::LiveRecord record;
  std::memset(&record, 0, sizeof(record));
  for (float& m : record.measures) m = -1.0f;
  record.quality = -1.0f;
  return record;
}

bool CDynamicLiveDetect::CheckAll(const unsigned char* pixels, int width, int height) {
  if (handle_ == nullptr) {
    common::WriteLog(kLogName, common::FormatNarrow("fun:[%s],err:[%s]\r\n", "CDynamicLiveDetect::CheckAll",
                                                    common::Utf8ToAnsi("初始化句柄为空").c_str()));
    return false;
  }
  // The measures start at -1, a value that can never pass the "open" test of above 6 in
  // IsLiveAction.
  vision::LiveRecord record = EmptyRecord();
  int code = 0;
  if (!face::FaceLibraryGuard::Call(kLogName, "CDynamicLiveDetect::CheckAll", "NDynamicLiveDetector_Dynamic", [&] {
        code = vision::NDynamicLiveDetector_Dynamic(handle_, pixels, width, height, width, kAreaX, kAreaY, kAreaWidth,
                                                    kAreaHeight, &record);
      })) {
    return false;
  }
  if (code != 0) {
    common::WriteLog(kLogName,
                     common::FormatNarrow("fun:[%s],code:[%d],err:[%s]\r\n", "CDynamicLiveDetect::CheckAll", code,
                                          common::Utf8ToAnsi("NDynamicLiveDetector_Dynamic执行失败").c_str()));
    return false;
  }
  AddRecord(record);
  return true;
}

void CDynamicLiveDetect::AddRecord(const vision::LiveRecord& record) {
  std::lock_guard<std::mutex> guard(liveLock_);
  records_.push_back(record);
}

std::vector<vision::LiveRecord> CDynamicLiveDetect::Records() const {
  std::lock_guard<std::mutex> guard(liveLock_);
  return records_;
}

size_t CDynamicLiveDetect::RecordCount() const {
  std::lock_guard<std::mutex> guard(liveLock_);
  return records_.size();
}

void CDynamicLiveDetect::ClearLiveRecords() {
  std::lock_guard<std::mutex> guard(liveLock_);
  records_.clear();
}

bool CDynamicLiveDetect::EvaluateLiveAction() {
  if (!IsLiveAction(Records())) return false;
  ClearLiveRecords();
  return true;
}

// Averages measure 0 over pairs of records and walks the steps between neighbouring pairs. Example
// with both measures equal, in pairs: 8 8, 3 3, 8 8, 8 8 gives averages 8, 3, 8, 8. The first step
// falls from open eyes (state 1), the second rises from closed ones (state 3), and the third
// starts open again, so the result is true. With an odd count the last record enters no average.
bool CDynamicLiveDetect::IsLiveAction(const std::vector<vision::LiveRecord>& records) {
  const size_t n = records.size();
  const size_t pairs = n / 2;
  // Each step applies at most one rule and a blink needs three, so at least four pairs, or eight
  // records, are required.
  if (pairs < 4) return false;  // P - 1 <= 2
  auto a = [&](size_t r) { return records[r].measures[0]; };
  auto b = [&](size_t r) { return records[r].measures[1]; };
  std::vector<float> average(pairs);
  for (size_t k = 0; k < pairs; ++k) average[k] = (a(2 * k) + a(2 * k + 1)) * 0.5f;
  auto open = [&](size_t r) { return a(r) > 6.0f && b(r) > 6.0f; };
  // Either record of the pair may be below 4, and each measure is tested on its own, so the two
  // may dip in different frames.
  auto closed = [&](size_t r, auto measure) { return measure(r) < 4.0f || (r + 1 < n && measure(r + 1) < 4.0f); };
  int state = 0;
  for (size_t i = 0; i + 1 < pairs; ++i) {
    const float d = average[i + 1] - average[i];
    // Equal averages give 0, which fits neither the falling nor the rising rule, so the state
    // waits.
    const int sign = d > 0 ? 1 : (d < 0 ? -1 : 0);
    const size_t r = 2 * i;
    // One rule a step, tried in this order.
    if (state == 0 && sign == -1 && open(r)) {
      state = 1;
    } else if (state == 1 && sign == 1 && closed(r, a) && closed(r, b)) {
      state = 3;
    } else if (state == 3 && open(r)) {
      return true;
    }
  }
  return false;
}
