#pragma once
// The parameter blocks and records of the face detector and liveness calls (VisionApi.h), laid out
// byte for byte as their callers pass and read them. Fields the callers never read are this
// engine's own (documented per field).
#include <cstddef>
#include <cstdint>

namespace vision {

// 44 bytes, passed to both Init calls: all zero except mode = 2 (the only mode there is: grey
// frames, one thread).
struct LibraryParams {
  int32_t reserved0[4] = {0, 0, 0, 0};
  int32_t mode = 2;
  int32_t reserved1[6] = {0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(LibraryParams) == 44);

// 64 bytes, sixteen 4-byte fields (NRwFaceDetector_InitParam). This engine reads minFace and
// maxFace (face box widths in full-frame pixels searched for); the other fields are accepted and
// kept for callers that pass them (their values are those of the callers, unused here).
struct DetectorParams {
  int32_t minFace = 80;
  int32_t maxFace = 400;
  float threshold[3] = {0.8f, 0.8f, 0.8f};
  int32_t minFaceFast = 80;
  int32_t maxFaceFast = 400;
  float thresholdFast[3] = {0.5f, 0.5f, 0.5f};
  float stride = 2.0f;
  float pyramidFactor = 0.709f;
  int32_t maxFaces = 10;
  int32_t trackFrames = 5;
  float overlap = 0.5f;
  int32_t reserved = 15;
};
static_assert(sizeof(DetectorParams) == 64);

// 88 bytes, one per detected face. x/y (bytes 68..75) are the face box's top-left corner in
// full-frame pixels, width/height its size; score tells how it was found (FaceDetector::Source:
// 1 full search, 2 followed from the previous frame, 3 the same frame seen before).
struct FaceInfo {
  float score = 0.0f;
  float reserved[16] = {};
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float reserved2 = 0.0f;
};
static_assert(sizeof(FaceInfo) == 88);
static_assert(offsetof(FaceInfo, x) == 68 && offsetof(FaceInfo, y) == 72);

// 1056 bytes, one per liveness call. measures[0] = A (openness of the eye on the image's left,
// the candidate's left eye in the mirrored picture), measures[1] = B (the other eye), both
// 0..10; measures[2], measures[3] = the measured face box's top-left x/y. The caller fills the
// record with its initial values (zero, measures and quality -1) before the call.
struct LiveRecord {
  float reserved[239];
  float measures[4];
  float reserved2[20];
  float quality;  // face box width / 100 (how large the face was measured)
};
static_assert(sizeof(LiveRecord) == 1056);
static_assert(offsetof(LiveRecord, measures) == 956 && offsetof(LiveRecord, quality) == 1052);

}  // namespace vision
