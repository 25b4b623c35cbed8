#pragma once
// The skin: layouts (XML) and pictures, read from the ZIP archive (in memory or a file) or from a
// folder. Entry names use "/" ("checkImage/success.png"); "\" is accepted and means the same, and
// lookups ignore case as the platform's archive reader does. GUI thread for pictures; Read may be
// called from any thread.
#include <QByteArray>
#include <QHash>
#include <QCache>
#include <QPixmap>
#include <memory>
#include <mutex>
#include <string>

struct zip;
typedef struct zip zip_t;

namespace kit {

class SkinArchive {
 public:
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  // Null when the bytes are not a readable ZIP. The bytes must outlive the archive.
  static std::shared_ptr<SkinArchive> FromMemory(const unsigned char* data, size_t size);
  static std::shared_ptr<SkinArchive> FromZipFile(const std::wstring& path);
  static std::shared_ptr<SkinArchive> FromFolder(const std::wstring& folder);

  // The archive every skinned window uses by default, chosen by GetResourceType() (Resource.h) on
  // first use; null when that source is missing or unreadable. Reset() forgets it (tests).
  static std::shared_ptr<SkinArchive> Default();
  static void ResetDefault();

  bool Read(const std::wstring& name, QByteArray* out) const;
  bool Contains(const std::wstring& name) const;
  // A picture by entry name, cached; a null pixmap when missing or not a picture. The cache
  // holds at most kPictureCacheKb of pixels, the least recently used going first: an animation's
  // frames (the face scan: 150 of 300 x 300) would otherwise stay decoded for the whole exam.
  QPixmap Picture(const std::wstring& name) const;
  static constexpr qsizetype kPictureCacheKb = 24 * 1024;
  qsizetype CachedPictureKb() const { return pictures_.totalCost(); }
  bool IsPictureCached(const std::wstring& name) const;
  // Drops the decoded pictures of one folder of the archive (e.g. "rong/") and gives the freed
  // pixels back to the system: an animation that has ended keeps nothing decoded for the rest of
  // the exam.
  void ForgetPictures(const std::wstring& folder) const;

  static std::wstring NormalizeName(const std::wstring& name);

 private:
  SkinArchive() = default;
  mutable std::mutex mutex_;
  zip_t* zip_ = nullptr;
  std::wstring folder_;
  mutable QCache<QString, QPixmap> pictures_{kPictureCacheKb};  // cost: kB of pixels
};

// A picture named in a layout or set at run time: an absolute path of an existing file on disk
// wins; otherwise the entry of the archive. Null pixmap when neither exists.
// Disk pictures change under the same name (code pictures, camera previews written 20 times a
// second), so they are read afresh every time and kept in no cache, Qt's own pixmap cache
// included. `drawSize` is the size the picture is drawn at: a JPEG file at least twice as large
// is decoded at a half, quarter or eighth of its size by the decoder itself (no smoothing pass),
// still at least as large as it is drawn.
QPixmap LoadSkinPicture(const SkinArchive* archive, const std::wstring& name, QSize drawSize = QSize());

}  // namespace kit
