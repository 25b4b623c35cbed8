/*
 * Answers a repeated frame from the last few searched ones. FaceDetector::Detect calls Find first
 * and, after a miss, Store with the same search key. A matching hash only selects a candidate; a
 * hit also needs equal pixels. Hashing and copying the frame happen before the lock is taken,
 * which keeps the locked part short.
 */
#include "platform/vision/FrameFaceCache.h"

#include <cstring>

namespace vision {
namespace {
constexpr size_t kEntries = 3;
}

FrameFaceCache& FrameFaceCache::Process() {
  static FrameFaceCache cache;
  return cache;
}

uint64_t FrameFaceCache::Hash(const cv::Mat& grey) {
  // FNV-1a over 8-byte words of every row: ~20 us for 640 x 480, far below a search.
  uint64_t h = 1469598103934665603ull ^ (static_cast<uint64_t>(grey.cols) << 32) ^ static_cast<uint64_t>(grey.rows);
  for (int r = 0; r < grey.rows; ++r) {
    const uchar* row = grey.ptr<uchar>(r);
    int c = 0;
    for (; c + 8 <= grey.cols; c += 8) {
      uint64_t word;
      std::memcpy(&word, row + c, 8);
      h = (h ^ word) * 1099511628211ull;
    }
    for (; c < grey.cols; ++c) h = (h ^ row[c]) * 1099511628211ull;
  }
  return h;
}

bool FrameFaceCache::Find(const cv::Mat& grey, uint64_t search, std::vector<cv::Rect>* faces) {
  const uint64_t hash = Hash(grey);
  std::lock_guard<std::mutex> guard(lock_);
  for (const Entry& e : entries_) {
    if (e.hash != hash || e.search != search || e.frame.size() != grey.size()) continue;
    bool same = true;
    // Compared row by row because rows may be padded; cols is used as a byte count, which fits
    // 8-bit single-channel frames.
    for (int r = 0; r < grey.rows && same; ++r) same = std::memcmp(e.frame.ptr(r), grey.ptr(r), grey.cols) == 0;
    if (!same) continue;
    *faces = e.faces;
    return true;
  }
  return false;
}

void FrameFaceCache::Store(const cv::Mat& grey, uint64_t search, const std::vector<cv::Rect>& faces) {
  Entry entry;
  entry.hash = Hash(grey);
  entry.search = search;
  // A deep copy, since the frame may only point into a caller's buffer that is reused later.
  entry.frame = grey.clone();
  entry.faces = faces;
  std::lock_guard<std::mutex> guard(lock_);
  entries_.push_front(std::move(entry));
  // The oldest entry goes first; a hit does not move an entry forward.
  if (entries_.size() > kEntries) entries_.pop_back();
}

}  // namespace vision
