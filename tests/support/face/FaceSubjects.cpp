/*
 * Turns a few measured photographs into frames as a camera might deliver them. SubjectPhoto loads
 * a picture, paints the eyes and the look in photograph pixels and caches the result; SubjectScene
 * then warps that into a 640 x 480 scene and adds light, noise and compression. All painting
 * happens before the warp, because the face and eye coordinates of the subject table hold only in
 * the unwarped photograph. The cache is the shared state, and one mutex covers it together with
 * the loading and painting.
 */
#include "support/face/FaceSubjects.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace testsupport {
namespace {

// Held by SubjectPhoto for its whole run, so two threads never fetch or paint the same picture at
// once. LoadPhoto relies on its caller for this.
std::mutex photoLock;

cv::Mat LoadPhoto(const FaceSubject& subject) {
  const std::string path = std::string(TAVRO_TEST_DATA) + "/" + subject.file;
  if (!std::filesystem::exists(path)) {
    // The build fetches it; a build that could not (no network then) gets another try here.
    const std::string command = std::string("bash '") + TAVRO_FETCH_FACE_PHOTO + "' '" + path + "'";
    (void)std::system(command.c_str());
  }
  // The script's exit status is ignored because imread settles the matter: it returns an empty Mat
  // for a missing file as well as for an unreadable one.
  cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
  if (photo.empty()) {
    throw std::runtime_error("the face photograph " + path + " (" + subject.source +
                             ") is missing and could not be fetched: run scripts/fetch-face-photo.sh " + path +
                             " on a machine with the Debian archive");
  }
  return photo;
}

// Skin is sampled from photo and painted into out, so the second eye's colour is not affected by
// the lid already painted on the first. The eye must lie inside the photograph, or there are no
// samples to take a median from.
void PaintEyeShut(const cv::Mat& photo, cv::Mat& out, cv::Point eye, cv::Size half) {
  // The lid's skin: the median colour of a ring around the opening (lid above, cheek below, the
  // corners), as a closed lid takes the colour of the skin around it, not of a shadow below it.
  cv::Mat ring(photo.size(), CV_8U, cv::Scalar(0));
  cv::ellipse(ring, eye, cv::Size(half.width + 6, half.height + 6), 0, 0, 360, cv::Scalar(255), cv::FILLED);
  // Cutting out the opening plus 2 px keeps the eye and its rim out of the sample. For a half size
  // of 11 x 6 the ring lies between the ellipses 13 x 8 and 17 x 12.
  cv::ellipse(ring, eye, cv::Size(half.width + 2, half.height + 2), 0, 0, 360, cv::Scalar(0), cv::FILLED);
  std::vector<uchar> channel[3];
  for (int r = std::max(0, eye.y - half.height - 7); r < std::min(photo.rows, eye.y + half.height + 7); ++r) {
    for (int c = std::max(0, eye.x - half.width - 7); c < std::min(photo.cols, eye.x + half.width + 7); ++c) {
      if (ring.at<uchar>(r, c) == 0) continue;
      const cv::Vec3b p = photo.at<cv::Vec3b>(r, c);
      for (int k = 0; k < 3; ++k) channel[k].push_back(p[k]);
    }
  }
  cv::Scalar skin;
  for (int k = 0; k < 3; ++k) {
    // The median is taken per channel, so a few lashes or highlights in the ring hardly move it.
    std::nth_element(channel[k].begin(), channel[k].begin() + channel[k].size() / 2, channel[k].end());
    skin[k] = channel[k][channel[k].size() / 2];
  }
  cv::Mat mask(photo.size(), CV_8U, cv::Scalar(0));
  cv::ellipse(mask, eye, half, 0, 0, 360, cv::Scalar(255), cv::FILLED);
  // The blur reaches 2 px beyond the ellipse and gives the lid a soft edge; the 4 px margin of
  // area leaves room for it.
  cv::GaussianBlur(mask, mask, cv::Size(5, 5), 0);
  const cv::Rect area =
      cv::Rect(eye.x - half.width - 4, eye.y - half.height - 4, 2 * half.width + 8, 2 * half.height + 8) &
      cv::Rect(0, 0, photo.cols, photo.rows);
  for (int r = area.y; r < area.br().y; ++r) {
    for (int c = area.x; c < area.br().x; ++c) {
      const float a = mask.at<uchar>(r, c) / 255.0f;
      if (a <= 0.0f) continue;
      cv::Vec3b& p = out.at<cv::Vec3b>(r, c);
      for (int k = 0; k < 3; ++k) p[k] = cv::saturate_cast<uchar>(p[k] * (1 - a) + skin[k] * a);
    }
  }
  // The closed lid: a thin dark arc across the middle of the opening.
  cv::ellipse(out, cv::Point(eye.x, eye.y - 1), cv::Size(half.width - 1, 2), 0, 10, 170, cv::Scalar(45, 55, 75), 1,
              cv::LINE_AA);
}

// A lens outline: a superellipse (|x/a|^4 + |y/b|^4 = 1), the rounded rectangle of most frames.
std::vector<cv::Point> LensOutline(cv::Point2d centre, double a, double b) {
  // With x = a * sqrt|cos t| and y = b * sqrt|sin t|, the fourth powers add up to cos² + sin² = 1.
  // The root loses the sign, so it is put back for each quadrant. At 45 degrees the point lies at
  // 0.84 a, 0.84 b, where a plain ellipse has 0.71. The 72 points are 5 degrees apart.
  std::vector<cv::Point> points;
  for (int i = 0; i < 72; ++i) {
    const double t = i * CV_PI / 36.0;
    const double c = std::cos(t);
    const double s = std::sin(t);
    points.emplace_back(cvRound(centre.x + a * (c < 0 ? -1 : 1) * std::sqrt(std::abs(c))),
                        cvRound(centre.y + b * (s < 0 ? -1 : 1) * std::sqrt(std::abs(s))));
  }
  return points;
}

void DrawGlasses(cv::Mat& img, const FaceSubject& s, bool thick) {
  // All sizes are fractions of the face width, so the glasses fit each photograph. A 97 px face
  // gets lenses of half size 14.6 x 9.2 px and a thick frame of 4 px; a 228 px face gets 34.2 x
  // 21.7 and 9 px.
  const double f = s.face.width;
  const double a = 0.15 * f;
  const double b = 0.095 * f;
  const int thickness = thick ? std::max(2, cvRound(0.04 * f)) : 1;
  const cv::Scalar colour = thick ? cv::Scalar(28, 26, 30) : cv::Scalar(120, 125, 130);
  cv::Point2d lens[2];
  for (int e = 0; e < 2; ++e) lens[e] = cv::Point2d(s.eyes[e].x, s.eyes[e].y + 0.01 * f);
  if (!thick) {
    // Glare: a bright reflection over the upper, outer part of each lens.
    cv::Mat glare(img.size(), CV_32F, cv::Scalar(0));
    for (int e = 0; e < 2; ++e) {
      // Mirrors both the offset and the slant of the reflection, so that it sits towards the
      // temple on either lens.
      const double side = e == 0 ? -1.0 : 1.0;
      cv::ellipse(glare, cv::Point(cvRound(lens[e].x + side * 0.35 * a), cvRound(lens[e].y - 0.4 * b)),
                  cv::Size(cvRound(0.55 * a), cvRound(0.35 * b)), side * 20, 0, 360, cv::Scalar(0.8), cv::FILLED);
    }
    cv::GaussianBlur(glare, glare, cv::Size(0, 0), std::max(0.7, 0.01 * f));
    for (int r = 0; r < img.rows; ++r) {
      for (int c = 0; c < img.cols; ++c) {
        const float g = glare.at<float>(r, c);
        if (g <= 0.01f) continue;
        cv::Vec3b& p = img.at<cv::Vec3b>(r, c);
        // Mixes towards near-white by at most 0.8: a value of 100 under full glare becomes 100 *
        // 0.2 + 245 * 0.8 = 216, so the eye still shows through faintly.
        for (int k = 0; k < 3; ++k) p[k] = cv::saturate_cast<uchar>(p[k] * (1 - g) + 245 * g);
      }
    }
  }
  // The frame is drawn after the glare, so the reflection does not wash it out.
  for (int e = 0; e < 2; ++e) {
    const std::vector<std::vector<cv::Point>> outline{LensOutline(lens[e], a, b)};
    cv::polylines(img, outline, true, colour, thickness, cv::LINE_AA);
  }
  // The bridge is level even when the eyes are not, at the mean height of both lenses. It starts
  // at 0.9 a, just inside each outline, so no gap can open between them.
  const int barY = cvRound((lens[0].y + lens[1].y) / 2 - 0.35 * b);
  cv::line(img, cv::Point(cvRound(lens[0].x + 0.9 * a), barY), cv::Point(cvRound(lens[1].x - 0.9 * a), barY), colour,
           thickness, cv::LINE_AA);
  cv::line(img, cv::Point(cvRound(lens[0].x - a), cvRound(lens[0].y - 0.3 * b)),
           cv::Point(cvRound(s.face.x + 0.02 * f), cvRound(lens[0].y - 0.25 * b)), colour, thickness, cv::LINE_AA);
  cv::line(img, cv::Point(cvRound(lens[1].x + a), cvRound(lens[1].y - 0.3 * b)),
           cv::Point(cvRound(s.face.x + 0.98 * f), cvRound(lens[1].y - 0.25 * b)), colour, thickness, cv::LINE_AA);
}

// Skin (by its chroma) darkened and browned; the white of the eyes, hair and clothes stay.
void DarkenSkin(cv::Mat& img) {
  cv::Mat ycc;
  cv::cvtColor(img, ycc, cv::COLOR_BGR2YCrCb);
  auto ramp = [](double v, double lo, double hi) { return std::clamp((v - lo) / (hi - lo), 0.0, 1.0); };
  cv::Mat mask(img.size(), CV_32F);
  for (int r = 0; r < img.rows; ++r) {
    for (int c = 0; c < img.cols; ++c) {
      const cv::Vec3b q = ycc.at<cv::Vec3b>(r, c);
      // The factors multiply, so a pixel has to pass on brightness, Cr and Cb together. Y = 150,
      // Cr = 135, Cb = 110 gives 1 * 0.5 * 1 * 1 * 1 = 0.5. Greys and whites have Cr near 128,
      // below the ramp's start at 131, and get 0.
      mask.at<float>(r, c) = static_cast<float>(ramp(q[0], 25, 45) * ramp(q[1], 131, 139) * (1 - ramp(q[1], 180, 190)) *
                                                ramp(q[2], 65, 75) * (1 - ramp(q[2], 130, 140)));
    }
  }
  // Smoothed, so wrinkles and highlights inside the face darken with it.
  cv::GaussianBlur(mask, mask, cv::Size(0, 0), 2.0);
  // The share of each channel left at full mask. Red keeps the most, which shifts the skin to
  // brown: a red of 200 becomes 92, and 146 where the mask is 0.5.
  const float keep[3] = {0.30f, 0.36f, 0.46f};  // B, G, R
  for (int r = 0; r < img.rows; ++r) {
    for (int c = 0; c < img.cols; ++c) {
      const float m = mask.at<float>(r, c);
      if (m <= 0.0f) continue;
      cv::Vec3b& p = img.at<cv::Vec3b>(r, c);
      for (int k = 0; k < 3; ++k) p[k] = cv::saturate_cast<uchar>(p[k] * (1 - m * (1 - keep[k])));
    }
  }
}

}  // namespace

const std::vector<FaceSubject>& FaceSubjects() {
  // The rectangles and eye points are measured in these exact pictures, so another crop or size
  // needs new numbers. The list lives until the program ends, so references and pointers to its
  // entries stay valid.
  static const std::vector<FaceSubject> subjects = {
      {"astronaut",
       "astronaut.png",
       "python3-skimage, usr/lib/python3/dist-packages/skimage/data/astronaut.png, public domain (NASA)",
       cv::Rect(177, 66, 97, 97),
       {{202, 101}, {247, 103}},
       cv::Size(11, 6),
       false},
      {"hopper",
       "grace_hopper.jpg",
       "python-matplotlib-data, usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg, public domain (U.S. Navy)",
       cv::Rect(151, 102, 228, 228),
       {{221, 190}, {304, 186}},
       cv::Size(14, 6),
       true},
  };
  return subjects;
}

const FaceSubject& FindFaceSubject(const std::string& name) {
  for (const FaceSubject& s : FaceSubjects()) {
    if (s.name == name) return s;
  }
  throw std::runtime_error("no face subject " + name);
}

const char* LookName(Look look) {
  switch (look) {
    case Look::Plain:
      return "plain";
    case Look::ThickGlasses:
      return "thick glasses";
    case Look::MetalGlasses:
      return "metal glasses, glare";
    case Look::DarkerSkin:
      return "darker skin";
  }
  return "?";
}

// The returned Mat shares its pixels with the cache, so a caller that wants to draw on it must
// clone it first.
cv::Mat SubjectPhoto(const FaceSubject& subject, int shut, Look look) {
  std::lock_guard<std::mutex> lock(photoLock);
  static std::map<std::tuple<std::string, int, int>, cv::Mat> cache;
  const auto key = std::make_tuple(subject.name, shut, static_cast<int>(look));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const auto plainKey = std::make_tuple(subject.name, 0, 0);
  // The unpainted picture sits under shut = 0 and Look::Plain, and every variant starts from it.
  // If LoadPhoto throws, nothing is stored, since the right side of the assignment runs first, and
  // the next call tries again.
  if (cache.find(plainKey) == cache.end()) cache[plainKey] = LoadPhoto(subject);
  // Stays valid when the variant is inserted below, because a std::map does not move its elements.
  const cv::Mat& original = cache[plainKey];
  cv::Mat photo = original.clone();
  for (int e = 0; e < 2; ++e) {
    if (shut & (1 << e)) PaintEyeShut(original, photo, subject.eyes[e], subject.eyeHalf);
  }
  // Comes after the lids are painted, so their skin darkens along with the face around them.
  if (look == Look::DarkerSkin) DarkenSkin(photo);
  if (look == Look::ThickGlasses || look == Look::MetalGlasses) DrawGlasses(photo, subject, look == Look::ThickGlasses);
  cache[key] = photo;
  return photo;
}

std::vector<FaceView> FaceViews() {
  std::vector<FaceView> views;
  FaceView v;
  views.push_back(v);
  // Resetting v before each view keeps settings from carrying over, so every view differs from the
  // plain one in a single condition.
  v = FaceView{};
  v.name = "face 100 px";
  v.box = 100;
  views.push_back(v);
  v = FaceView{};
  v.name = "face 300 px";
  v.box = 300;
  views.push_back(v);
  for (double turn : {-15.0, 15.0}) {
    v = FaceView{};
    v.name = turn < 0 ? "turned -15" : "turned +15";
    v.turn = turn;
    views.push_back(v);
  }
  for (double tilt : {-10.0, 10.0}) {
    v = FaceView{};
    v.name = tilt < 0 ? "tilted -10" : "tilted +10";
    v.tilt = tilt;
    views.push_back(v);
  }
  v = FaceView{};
  v.name = "dim x0.4, noise";
  v.light = FaceView::Dim;
  views.push_back(v);
  v = FaceView{};
  v.name = "side light";
  v.light = FaceView::Side;
  views.push_back(v);
  v = FaceView{};
  v.name = "jpeg 60";
  v.jpeg60 = true;
  views.push_back(v);
  return views;
}

cv::Point WellPlacedTopLeft(int box) {
  // Centres the box near (320, 230), then clamps its corner to stay at least 10 px inside the
  // accepted window. A 168 px box goes to (236, 146), a 100 px box to (270, 180) and a 300 px box
  // to (210, 110).
  return cv::Point(std::clamp(320 - box / 2, 210, 285), std::clamp(230 - box / 2, 110, 180));
}

cv::Mat SubjectScene(const FaceSubject& subject, int shut, Look look, const FaceView& view, int noiseSeed) {
  const cv::Mat photo = SubjectPhoto(subject, shut, look);
  const double s = static_cast<double>(view.box) / subject.face.width;
  const cv::Point tl = WellPlacedTopLeft(view.box);
  const cv::Point2d target(tl.x + view.dx + view.box / 2.0, tl.y + view.dy + view.box / 2.0);
  const cv::Point2d centre(subject.face.x + subject.face.width / 2.0, subject.face.y + subject.face.height / 2.0);
  // Photograph -> scene: scaled and turned about the face's centre, which lands on the target.
  cv::Mat affine =
      cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)), view.tilt, s);
  // The rotation matrix leaves the face's centre where it was in the photograph; adding the
  // difference to the translation column carries it to the target.
  affine.at<double>(0, 2) += target.x - centre.x;
  affine.at<double>(1, 2) += target.y - centre.y;
  // Widened to 3 x 3 so that the perspective step can be multiplied onto it.
  cv::Mat m = cv::Mat::eye(3, 3, CV_64F);
  affine.copyTo(m(cv::Rect(0, 0, 3, 2)));
  if (view.turn != 0.0 || view.pitch != 0.0) {
    // A head turned (or a photo tipped) about the face's centre: the near side larger, the far one
    // smaller, the whole narrower.
    const double h = view.box;
    const double st = std::sin(view.turn * CV_PI / 180.0), ct = std::cos(view.turn * CV_PI / 180.0);
    const double sp = std::sin(view.pitch * CV_PI / 180.0), cp = std::cos(view.pitch * CV_PI / 180.0);
    std::vector<cv::Point2f> from, to;
    for (cv::Point2d c : {cv::Point2d(-h, -h), cv::Point2d(h, -h), cv::Point2d(h, h), cv::Point2d(-h, h)}) {
      from.emplace_back(static_cast<float>(target.x + c.x), static_cast<float>(target.y + c.y));
      // At the corners c.x / h and c.y / h are +1 or -1. A turn of 15 degrees narrows the square
      // to 0.966 of its width, while the right edge grows to 1.078 of its height and the left one
      // shrinks to 0.922.
      const double x = c.x * ct * (1 + 0.3 * sp * c.y / h);
      const double y = c.y * cp * (1 + 0.3 * st * c.x / h);
      to.emplace_back(static_cast<float>(target.x + x), static_cast<float>(target.y + y));
    }
    // The right-hand matrix applies first: place the photograph, then tip it. Joining both into
    // one matrix means the pixels are resampled only once.
    m = cv::getPerspectiveTransform(from, to) * m;
  }
  cv::Mat scene;
  cv::warpPerspective(photo, scene, m, cv::Size(640, 480), cv::INTER_AREA, cv::BORDER_REPLICATE);
  if (view.light == FaceView::Dim) {
    scene.convertTo(scene, -1, 0.4, 0);
  } else if (view.light == FaceView::Side) {
    // Light from the image's left: x1.2 there, x0.45 at the face's right edge and beyond.
    cv::Mat gain(1, scene.cols, CV_32F);
    const double left = target.x - view.box / 2.0;
    for (int c = 0; c < scene.cols; ++c) {
      // The gain falls in a straight line across the face box: halfway it is 1.2 - 0.75 * 0.5 =
      // 0.825.
      gain.at<float>(0, c) = static_cast<float>(1.2 - 0.75 * std::clamp((c - left) / view.box, 0.0, 1.0));
    }
    cv::Mat f;
    scene.convertTo(f, CV_32FC3);
    for (int r = 0; r < f.rows; ++r) {
      cv::Vec3f* row = f.ptr<cv::Vec3f>(r);
      for (int c = 0; c < f.cols; ++c) row[c] *= gain.at<float>(0, c);
    }
    f.convertTo(scene, CV_8UC3);
  }
  cv::Mat noise(scene.size(), CV_16SC3);
  // The same noiseSeed repeats the same noise exactly, so frames that should flicker like a live
  // camera's need different seeds.
  cv::RNG rng(static_cast<uint64_t>(noiseSeed) * 7919u + 17u);
  // Noise is added after the light, so dimming does not weaken it.
  rng.fill(noise, cv::RNG::NORMAL, 0, view.light == FaceView::Dim ? 6 : 2);
  cv::Mat noisy;
  cv::add(scene, noise, noisy, cv::noArray(), CV_8UC3);
  if (view.jpeg60) {
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", noisy, jpeg, {cv::IMWRITE_JPEG_QUALITY, 60});
    noisy = cv::imdecode(jpeg, cv::IMREAD_COLOR);
  }
  return noisy;
}

cv::Mat CameraFrame(const cv::Mat& scene) {
  cv::Mat frame;
  // Flipping about the vertical axis is its own inverse, so a second flip restores the scene. In
  // the camera frame the eye of bit 0 is on the right.
  cv::flip(scene, frame, 1);
  return frame;
}

}  // namespace testsupport
