/*
 * Scales and shifts one photograph so that its face lands at a requested place in a 640 x 480
 * frame, and derives the other scenes and the clips from that. FaceScene does the placing: it
 * warps the photograph, has ReferenceFaces measure where the face came out, and corrects the
 * shift. The cascade is one shared object, used only under the lock in ReferenceFaces.
 */
#include "support/face/FaceScenes.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "support/camera/CameraClips.h"
#include "support/face/FaceSubjects.h"

namespace testsupport {
namespace {

// Where the photograph's face is (pixels of the 512 x 512 original): the alt2 box.
const cv::Rect kPhotoFace(177, 66, 97, 97);

cv::Mat Photo(Eyes eyes) {
  return SubjectPhoto(FindFaceSubject("astronaut"), eyes == Eyes::Open ? kBothOpen : kBothShut, Look::Plain);
}

// A cascade file that fails to load leaves the static empty instead of throwing, so the check runs
// on every call.
cv::CascadeClassifier& ReferenceCascade() {
  static cv::CascadeClassifier cascade(std::string(TAVRO_OPENCV_HAARCASCADES) + "/haarcascade_frontalface_alt2.xml");
  if (cascade.empty()) throw std::runtime_error("the reference face cascade (opencv-data) is missing");
  return cascade;
}

// A photograph point p lands at p * scale + (dx, dy). Scene pixels outside the photograph repeat
// its edge, which avoids hard black borders.
cv::Mat Place(const cv::Mat& photo, double scale, double dx, double dy) {
  const cv::Mat m = (cv::Mat_<double>(2, 3) << scale, 0, dx, 0, scale, dy);
  cv::Mat scene;
  cv::warpAffine(photo, scene, m, cv::Size(640, 480), cv::INTER_AREA, cv::BORDER_REPLICATE);
  return scene;
}

}  // namespace

// The Mat shares its pixels with SubjectPhoto's cache, so clone it before drawing on it.
const cv::Mat& FacePhoto() {
  static const cv::Mat photo = Photo(Eyes::Open);
  return photo;
}

std::vector<cv::Rect> ReferenceFaces(const cv::Mat& scene) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  cv::Mat grey;
  cv::cvtColor(scene, grey, cv::COLOR_BGR2GRAY);
  std::vector<cv::Rect> faces;
  ReferenceCascade().detectMultiScale(grey, faces, 1.05, 3, 0, cv::Size(40, 40));
  return faces;
}

cv::Mat FaceScene(int x, int y, Eyes eyes, int boxSize, double angle) {
  const double scale = static_cast<double>(boxSize) / kPhotoFace.width;
  // For a 168 px box at x = 236 the scale is 168 / 97 = 1.732 and dx = 236 - 177 * 1.732 = -70.6.
  // The loop then takes out whatever the cascade's box is still off by.
  double dx = x - kPhotoFace.x * scale;
  double dy = y - kPhotoFace.y * scale;
  // Placed with the open-eyed photograph, so open and closed scenes line up pixel for pixel.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<cv::Rect> found = ReferenceFaces(Place(Photo(Eyes::Open), scale, dx, dy));
    // Without exactly one box there is nothing clear to correct against, so the shift reached so
    // far is kept.
    if (found.size() != 1) break;
    dx += x - found[0].x;
    dy += y - found[0].y;
  }
  cv::Mat scene = Place(Photo(eyes), scale, dx, dy);
  if (angle != 0.0) {
    const cv::Point2f centre(static_cast<float>(x + boxSize / 2.0), static_cast<float>(y + boxSize / 2.0));
    cv::warpAffine(scene, scene, cv::getRotationMatrix2D(centre, angle, 1.0), scene.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
  }
  return scene;
}

cv::Mat CentredFaceScene(Eyes eyes) { return FaceScene(236, 156, eyes); }

cv::Mat TwoFacesScene() {
  cv::Mat scene = FaceScene(210, 150, Eyes::Open, 130);
  // A second person to the right: the same face and its surroundings, pasted beside the first.
  const cv::Mat other = FaceScene(40, 150, Eyes::Open, 130);
  // The patch is 230 px wide and goes to column 410, so it ends exactly at 640. Its face box moves
  // from x = 40 to 450, clear of the first one, which ends near 340.
  const cv::Rect patch(0, 100, 230, 300);
  other(patch).copyTo(scene(cv::Rect(410, 100, 230, 300)));
  return scene;
}

cv::Mat NoFaceScene() {
  cv::Mat scene;
  cv::resize(FacePhoto()(cv::Rect(0, 256, 341, 256)), scene, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
  return scene;
}

cv::Mat PhotoOnCanvas(int x, int y) { return FaceScene(x, y, Eyes::Open, kPhotoFace.width); }

std::vector<Perturbed> PerturbedScenes(Eyes eyes) {
  const cv::Mat base = CentredFaceScene(eyes);
  std::vector<Perturbed> out;
  out.push_back({"plain", base});
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", base, jpeg, {cv::IMWRITE_JPEG_QUALITY, 60});
  out.push_back({"jpeg60", cv::imdecode(jpeg, cv::IMREAD_COLOR)});
  for (double gain : {0.8, 1.2}) {
    cv::Mat f;
    base.convertTo(f, -1, gain, 0);
    out.push_back({gain < 1 ? "darker20" : "brighter20", f});
  }
  for (double angle : {-5.0, 5.0}) {
    out.push_back({angle < 0 ? "rotated-5" : "rotated+5", FaceScene(236, 156, eyes, 168, angle)});
  }
  // Signed 16-bit, so negative noise survives until the add clamps the sum to 8 bits. The fixed
  // seed gives the open and the closed scene the same noise.
  cv::Mat noise(base.size(), CV_16SC3);
  cv::RNG rng(1234);
  rng.fill(noise, cv::RNG::NORMAL, 0, 8);
  cv::Mat noisy;
  cv::add(base, noise, noisy, cv::noArray(), CV_8UC3);
  out.push_back({"noise8", noisy});
  return out;
}

// The defaults give 15 + 6 + 15 = 36 frames, with the eyes shut for 240 ms at 25 fps. Equal frames
// share one pixel buffer, so drawing into one changes its copies too.
std::vector<cv::Mat> BlinkFrames(int openFrames, int closedFrames) {
  const cv::Mat open = CentredFaceScene(Eyes::Open);
  const cv::Mat closed = CentredFaceScene(Eyes::Closed);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < openFrames; ++i) frames.push_back(open);
  for (int i = 0; i < closedFrames; ++i) frames.push_back(closed);
  for (int i = 0; i < openFrames; ++i) frames.push_back(open);
  return frames;
}

std::vector<cv::Mat> PhotoFrames(int seconds) {
  return std::vector<cv::Mat>(static_cast<size_t>(seconds) * 25, CentredFaceScene(Eyes::Open));
}

namespace {
std::string WriteFrames(const std::string& folder, const std::string& name, const std::vector<cv::Mat>& frames) {
  std::filesystem::create_directories(folder);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  if (!WriteClip(path, frames, 25.0)) throw std::runtime_error("cannot write the clip " + path);
  return path;
}
}  // namespace

std::string WriteBlinkClip(const std::string& folder) { return WriteFrames(folder, "blink.avi", BlinkFrames()); }

std::string WritePhotoClip(const std::string& folder, int seconds) {
  return WriteFrames(folder, "photo.avi", PhotoFrames(seconds));
}

}  // namespace testsupport
