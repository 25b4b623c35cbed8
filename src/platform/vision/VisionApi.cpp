/*
 * Exposes the face and liveness detectors as functions over raw 8-bit grey buffers. An Init call
 * hands out an engine that the caller owns until the matching Finalize. In between, each frame is
 * checked, wrapped as a matrix without copying and passed to the engine, whose results are copied
 * into the caller's structures. Engines keep state from frame to frame, so a handle should see one
 * stream in order.
 */
#include "platform/vision/VisionApi.h"

#include <filesystem>
#include <memory>
#include <string>

#include "platform/vision/FaceDetector.h"
#include "platform/vision/LiveDetector.h"

namespace vision {
namespace {

template <typename Engine>
int InitEngine(const LibraryParams* params, Engine** handle, const char* modelDir) {
  // The handle is nulled before the other checks, so after any later failure the caller holds null
  // and not a stale pointer.
  if (handle == nullptr) return kInitBadParams;
  *handle = nullptr;
  if (params == nullptr || params->mode != 2 || modelDir == nullptr) return kInitBadParams;
  if (!std::filesystem::is_directory(modelDir)) return kInitModelMissing;
  auto engine = std::make_unique<Engine>();
  std::string error;
  if (!engine->Load(modelDir, &error)) {
    const std::string file = std::string(modelDir) + "/" + FaceDetector::kCascadeFile;
    // Load gives only a bool, so the code is chosen by looking at the disk: with the first cascade
    // file present, any load failure counts as broken, including a cascade module that could not
    // be loaded.
    return std::filesystem::exists(file) ? kInitModelBroken : kInitModelMissing;
  }
  *handle = engine.release();
  return kInitOk;
}

bool FrameOk(const unsigned char* pixels, int width, int height, int stride) {
  // One byte per pixel, so a row needs at least width bytes; a stride of 704 for a width of 640
  // leaves 64 bytes of padding.
  return pixels != nullptr && width > 0 && height > 0 && stride >= width;
}

}  // namespace

int NRwFaceDetector_Init(const LibraryParams* params, FaceDetectorHandle* handle, const char* modelDir,
                         const char* /*secondModelDir*/, int /*flags*/) {
  return InitEngine(params, handle, modelDir);
}

bool NRwFaceDetector_InitParam(FaceDetectorHandle handle, const DetectorParams* params) {
  if (handle == nullptr || params == nullptr || params->minFace <= 0 || params->maxFace < params->minFace) return false;
  // The detector raises a minimum below 20 to 20, so 5..10 is accepted here and becomes 20..20.
  handle->SetFaceSizes(params->minFace, params->maxFace);
  return true;
}

int NRwFaceDetector_DetectFaceFast(FaceDetectorHandle handle, const unsigned char* pixels, int width, int height,
                                   int stride, std::vector<FaceInfo>* faces) {
  if (handle == nullptr) return 1;
  if (!FrameOk(pixels, width, height, stride) || faces == nullptr) return 2;
  const cv::Mat grey(height, width, CV_8UC1, const_cast<unsigned char*>(pixels), static_cast<size_t>(stride));
  faces->clear();
  for (const cv::Rect& box : handle->Detect(grey)) {
    FaceInfo info;
    // The score is no confidence: it tells how the boxes were found, 1 for a full search, 2 for
    // followed, 3 for cached.
    info.score = static_cast<float>(handle->LastSource());
    info.x = static_cast<float>(box.x);
    info.y = static_cast<float>(box.y);
    info.width = static_cast<float>(box.width);
    info.height = static_cast<float>(box.height);
    faces->push_back(info);
  }
  return 0;
}

void NRwFaceDetector_Finalize(FaceDetectorHandle handle) { delete handle; }

int NDynamicLiveDetector_Init(const LibraryParams* params, LiveDetectorHandle* handle, const char* modelDir,
                              const char* /*secondModelDir*/, int /*flags*/) {
  return InitEngine(params, handle, modelDir);
}

int NDynamicLiveDetector_Dynamic(LiveDetectorHandle handle, const unsigned char* pixels, int width, int height,
                                 int stride, int areaX, int areaY, int areaW, int areaH, LiveRecord* record) {
  // 4 is the one value LiveDetector::Code leaves free between 3 and 5, so a null handle stays
  // distinguishable.
  if (handle == nullptr) return 4;
  if (!FrameOk(pixels, width, height, stride) || record == nullptr) return LiveDetector::kBadFrame;
  const cv::Mat grey(height, width, CV_8UC1, const_cast<unsigned char*>(pixels), static_cast<size_t>(stride));
  LiveDetector::Measures m;
  const LiveDetector::Code code = handle->Measure(grey, cv::Rect(areaX, areaY, areaW, areaH), &m);
  // The record is left untouched unless the face was measured.
  if (code != LiveDetector::kMeasured) return code;
  record->measures[0] = m.a;
  record->measures[1] = m.b;
  record->measures[2] = static_cast<float>(m.face.x);
  record->measures[3] = static_cast<float>(m.face.y);
  // Face width in hundreds of pixels: 168 px gives 1.68.
  record->quality = m.face.width / 100.0f;
  return 0;
}

void NDynamicLiveDetector_Finalize(LiveDetectorHandle handle) { delete handle; }

}  // namespace vision
