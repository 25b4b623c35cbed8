#pragma once
// The face detector and liveness calls, in the shape their callers (the face wrappers) use:
// init with a parameter block and a model folder into a handle, one call per frame, finalise.
// Results are codes (negative init codes and non-zero call codes are failures); OpenCV's
// cv::Exception (a malformed model file, a frame OpenCV rejects) and std::bad_alloc pass through
// to the caller, which guards every call.
//
// Model folder: haarcascade_frontalface_alt2.xml (FaceDetector.h). Frames: 8-bit grey, stride
// bytes a row (>= width).
#include <cstdint>
#include <vector>

#include "platform/vision/VisionRecords.h"

namespace vision {

class FaceDetector;
class LiveDetector;
using FaceDetectorHandle = FaceDetector*;
using LiveDetectorHandle = LiveDetector*;

enum InitCode : int { kInitOk = 0, kInitBadParams = -1, kInitModelMissing = -2, kInitModelBroken = -3 };

// Face detector. DetectFaceFast: 0 and the faces (any number, ordered by x); 1 = no handle,
// 2 = bad frame (no pixels, size < 1, stride < width).
int NRwFaceDetector_Init(const LibraryParams* params, FaceDetectorHandle* handle, const char* modelDir,
                         const char* secondModelDir, int flags);
bool NRwFaceDetector_InitParam(FaceDetectorHandle handle, const DetectorParams* params);
int NRwFaceDetector_DetectFaceFast(FaceDetectorHandle handle, const unsigned char* pixels, int width, int height,
                                   int stride, std::vector<FaceInfo>* faces);
void NRwFaceDetector_Finalize(FaceDetectorHandle handle);

// Liveness. Dynamic measures the face whose box top-left lies in the area (areaX, areaY, areaW,
// areaH; full-frame pixels) and writes measures A/B (0..10) into the record: 0 = measured,
// 1 = no face, 2 = the face is elsewhere, 3 = bad frame, 4 = no handle, 5 = the face box jumped
// since the last frame (LiveDetector.h). Only 0 fills the record.
int NDynamicLiveDetector_Init(const LibraryParams* params, LiveDetectorHandle* handle, const char* modelDir,
                              const char* secondModelDir, int flags);
int NDynamicLiveDetector_Dynamic(LiveDetectorHandle handle, const unsigned char* pixels, int width, int height,
                                 int stride, int areaX, int areaY, int areaW, int areaH, LiveRecord* record);
void NDynamicLiveDetector_Finalize(LiveDetectorHandle handle);

}  // namespace vision
