#pragma once
// The people of the face fixtures and the ways a camera sees them. Each person is a photograph that
// a Debian package ships, taken from the package file by scripts/fetch-face-photo.sh into the build
// folder (never committed):
//
// | subject   | photograph                         | package                  | licence            |
// |-----------|------------------------------------|--------------------------|--------------------|
// | astronaut | skimage/data/astronaut.png          | python3-skimage          | public domain (NASA; skimage's
// copyright file) | | hopper    | mpl-data/sample_data/grace_hopper.jpg | python-matplotlib-data | public domain (U.S.
// Navy portrait, named in the file's own comment as Wikimedia Commons File:Grace_Hopper.jpg; matplotlib's copyright
// file) |
//
// Both are real frontal faces; hopper wears real glasses (thick frames, lenses with reflections).
// No other frontal human portrait large enough for the eye measure was found in the sample data
// of Debian 12's imaging and scientific packages: opencv-doc's samples, imageio, pillow, cimg
// (cimg-examples' img/milla.bmp is a toy cow), GIMP's manual, ImageMagick's docs, the desktop
// avatars (objects, animals, or faces of 40-76 px of unknown licence), libdlib-dev (no sample
// pictures), python-skimage-doc (gallery renders of the astronaut and of skimage's 25 x 25 px
// face subset), tuxpaint-stamps-default (drawings; its one photograph of a person has no frontal
// face the cascade finds); gcompris-qt-data keeps its pictures inside Qt resource bundles and was
// not searched further. So the other looks are synthetic variants of these two: glasses of thick
// dark frames and of thin metal frames with glare on the lenses, and a darker skin.
//
// Scenes are 640 x 480 BGR in the program's view (after the camera thread's mirroring); a camera
// frame is their mirror image (CameraFrame).
#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace testsupport {

struct FaceSubject {
  std::string name;
  std::string file;    // in the test-data folder
  std::string source;  // package, path, licence
  cv::Rect face;       // the frontal cascade's (alt2) box in the photograph
  cv::Point eyes[2];   // the centre of each eye's opening: on the image's left, on its right
  cv::Size eyeHalf;    // half the size of an eye's opening
  bool glasses = false;
};
const std::vector<FaceSubject>& FaceSubjects();
const FaceSubject& FindFaceSubject(const std::string& name);

// Synthetic looks, drawn on the photograph (after the eyes are painted shut, as lids lie behind
// lenses).
enum class Look { Plain, ThickGlasses, MetalGlasses, DarkerSkin };
const char* LookName(Look look);

// Which eyes are painted shut: bit 0 the eye on the image's left, bit 1 the other.
enum EyesShut : int { kBothOpen = 0, kLeftShut = 1, kRightShut = 2, kBothShut = 3 };

// The photograph with its eyes and look (BGR, cached; thread-safe). Throws std::runtime_error
// with the reason when the photograph is missing and cannot be fetched.
cv::Mat SubjectPhoto(const FaceSubject& subject, int shut, Look look);

// How the camera sees the face.
struct FaceView {
  std::string name = "plain";
  int box = 168;              // face box width in the scene
  double tilt = 0.0;          // in-plane rotation of the head (degrees, counter-clockwise)
  double turn = 0.0;          // head turned left/right (degrees; a perspective approximation)
  double pitch = 0.0;         // the picture tipped forward/back (degrees; a photo held at an angle)
  double dx = 0.0, dy = 0.0;  // offset from the well-placed position (pixels)
  enum Light { Normal, Dim, Side } light = Normal;
  bool jpeg60 = false;
};
// The conditions every subject is evaluated under.
std::vector<FaceView> FaceViews();

// One scene: the photograph placed so that its face box is about view.box wide with its top-left
// where the face check wants it (inside [200, 300) x [100, 200), also for 300 px faces), then the
// light, sensor noise (sigma 2, seeded by noiseSeed; dim light sigma 6) and compression.
cv::Mat SubjectScene(const FaceSubject& subject, int shut, Look look, const FaceView& view, int noiseSeed);
// Where the face box's top-left is put for a box width (program's view).
cv::Point WellPlacedTopLeft(int box);
// A scene as the camera delivers it: mirrored (the program mirrors it back).
cv::Mat CameraFrame(const cv::Mat& scene);

}  // namespace testsupport
