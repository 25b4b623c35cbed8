#pragma once
// Waits on the camera's own time: until its frame thread has finished more frames. "Nothing
// happened over a few frames" is then as long as those frames, not a guess in milliseconds.
// Serves no GUI events (a test of a busy GUI thread relies on that).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "face/CFaceDetection.h"

namespace facetest {

inline ::testing::AssertionResult FramesLater(const face::CFaceDetection& camera, uint64_t count,
                                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const uint64_t start = camera.FramesDone();
  const auto end = std::chrono::steady_clock::now() + limit;
  while (camera.FramesDone() < start + count) {
    if (std::chrono::steady_clock::now() > end)
      return ::testing::AssertionFailure() << "the camera finished " << camera.FramesDone() - start << " of " << count
                                           << " more frames within " << limit.count() << " ms";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace facetest
