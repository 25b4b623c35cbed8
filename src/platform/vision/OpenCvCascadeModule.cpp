// The cascade module itself (libTavroCascade.so): the only code that links OpenCV's object
// detection (CascadeModuleApi.h).
#include <opencv2/objdetect.hpp>
#include <string_view>

#include "platform/vision/CascadeModuleApi.h"

namespace vision {
namespace {

// Forwards each call to a classifier of its own, so cascades loaded from different files stay
// independent.
class OpenCvCascade final : public ModuleCascade {
 public:
  bool Load(const char* path) override { return cascade_.load(path); }
  bool Empty() const override { return cascade_.empty(); }
  void Detect(const cv::Mat& image, std::vector<cv::Rect>& objects, double scaleFactor, int minNeighbours,
              cv::Size minSize, cv::Size maxSize) override {
    // The flag sits between the neighbour count and the sizes in OpenCV's argument order.
    cascade_.detectMultiScale(image, objects, scaleFactor, minNeighbours, cv::CASCADE_SCALE_IMAGE, minSize, maxSize);
  }

 private:
  cv::CascadeClassifier cascade_;
};

class OpenCvCascadeModule final : public CascadeModuleApi {
 public:
  std::unique_ptr<ModuleCascade> CreateCascade() const override { return std::make_unique<OpenCvCascade>(); }
};

}  // namespace
}  // namespace vision

// The entry's name is kCascadeModuleEntry (CascadeModuleApi.h).
static_assert(std::string_view(vision::kCascadeModuleEntry) == "TavroCascadeModule_v1");
// extern "C" keeps the name unmangled and the visibility attribute exports it, so it can be looked
// up by its string. The module is built on the first call and shared by later ones; the caller
// gets a pointer it must not delete.
extern "C" __attribute__((visibility("default"))) const vision::CascadeModuleApi* TavroCascadeModule_v1() {
  static const vision::OpenCvCascadeModule module;
  return &module;
}
