// The reference for the monitor window's camera loop: what that window's picture loop does and
// nothing else, built with the same flags. The camera is the recording read through OpenCV at its
// own rate (mirrored, as the client shows it); the loop saves the current frame with OpenCV's
// image writer at its default parameters as the next of 20 preview pictures, shows that file
// scaled in a 214 x 160 window at the monitor window's place (the screen's right edge, 100 down),
// then waits 5 x 10 ms.
//   bench-bare-preview <clip> <folder>
#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

class PreviewWindow : public QWidget {
 public:
  PreviewWindow() {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setFixedSize(214, 160);
  }
  void Show(const QString& path) {
    QImageReader reader(path);
    reader.setScaledSize(size());
    picture_ = reader.read();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!picture_.isNull()) p.drawImage(rect(), picture_);
  }

 private:
  QImage picture_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  QApplication app(argc, argv);
  PreviewWindow window;
  const QRect screen = app.primaryScreen()->geometry();
  window.move(screen.width() - window.width(), 100);
  window.show();

  std::mutex frameMutex;
  cv::Mat current;
  std::atomic<bool> stop{false};
  std::thread camera([&] {
    cv::VideoCapture capture(argv[1], cv::CAP_FFMPEG);
    const double fps = capture.get(cv::CAP_PROP_FPS) > 0 ? capture.get(cv::CAP_PROP_FPS) : 25.0;
    const auto period = std::chrono::duration<double>(1.0 / fps);
    auto next = std::chrono::steady_clock::now();
    cv::Mat frame;
    while (!stop && capture.read(frame)) {
      cv::flip(frame, frame, 1);
      {
        std::lock_guard<std::mutex> lock(frameMutex);
        frame.copyTo(current);
      }
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
      std::this_thread::sleep_until(next);
    }
  });
  const std::string folder = argv[2];
  std::thread preview([&] {
    for (int n = 1; !stop; n = n % 20 + 1) {
      cv::Mat frame;
      {
        std::lock_guard<std::mutex> lock(frameMutex);
        current.copyTo(frame);
      }
      if (!frame.empty()) {
        const std::string path = folder + "/face_collect_" + std::to_string(n) + ".jpg";
        if (cv::imwrite(path, frame)) {
          const QString file = QString::fromStdString(path);
          QMetaObject::invokeMethod(
              &window, [&window, file] { window.Show(file); }, Qt::QueuedConnection);
        }
      }
      for (int i = 0; i < 5 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const int rc = app.exec();
  stop = true;
  camera.join();
  preview.join();
  return rc;
}
