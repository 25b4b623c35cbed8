/*
 * Opens a skin from zip bytes, a zip file or a folder behind one class and serves its entries as
 * raw bytes or decoded pictures. The factories fill either the zip handle or the folder prefix,
 * and Read branches on which one is set; Contains and Picture both go through Read. The mutex
 * covers reading only, while the picture cache has no lock of its own. Default keeps one
 * process-wide archive under a separate mutex. LoadSkinPicture tries a file on disk first and then
 * falls back to the archive.
 */
#include "platform/kit/SkinArchive.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <malloc.h>
#include <zip.h>

#include "common/Paths.h"
#include "common/Strings.h"
#include "platform/kit/Resource.h"

namespace kit {
namespace {
std::mutex g_defaultMutex;
std::shared_ptr<SkinArchive> g_default;
// Kept apart from the pointer so that a failed lookup, which leaves g_default null, is remembered
// too and not retried on each call.
bool g_defaultResolved = false;
}  // namespace

SkinArchive::~SkinArchive() {
  if (zip_) zip_discard(zip_);
}

std::wstring SkinArchive::NormalizeName(const std::wstring& name) {
  std::wstring n = name;
  for (auto& c : n)
    if (c == L'\\') c = L'/';
  while (!n.empty() && n.front() == L'/') n.erase(0, 1);
  return n;
}

std::shared_ptr<SkinArchive> SkinArchive::FromMemory(const unsigned char* data, size_t size) {
  if (!data || size == 0) return nullptr;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which stays the caller's.
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
  if (!src) {
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!z) {
    // A successful open takes over the source; after a failed one it is still ours to free.
    zip_source_free(src);
    return nullptr;
  }
  std::shared_ptr<SkinArchive> a(new SkinArchive);
  a->zip_ = z;
  return a;
}

std::shared_ptr<SkinArchive> SkinArchive::FromZipFile(const std::wstring& path) {
  int err = 0;
  zip_t* z = zip_open(common::NativePath(path).c_str(), ZIP_RDONLY, &err);
  if (!z) return nullptr;
  std::shared_ptr<SkinArchive> a(new SkinArchive);
  a->zip_ = z;
  return a;
}

std::shared_ptr<SkinArchive> SkinArchive::FromFolder(const std::wstring& folder) {
  if (!QFileInfo(QString::fromStdString(common::NativePath(folder))).isDir()) return nullptr;
  std::shared_ptr<SkinArchive> a(new SkinArchive);
  a->folder_ = folder;
  // Read appends the entry name directly, so the prefix must end in a slash.
  if (!a->folder_.empty() && a->folder_.back() != L'/') a->folder_ += L'/';
  return a;
}

std::shared_ptr<SkinArchive> SkinArchive::Default() {
  std::lock_guard<std::mutex> lock(g_defaultMutex);
  if (!g_defaultResolved) {
    g_defaultResolved = true;
    switch (GetResourceType()) {
      case kResourceZipResource: {
        ResourceBytes bytes = FindResource(kSkinResourceName, kSkinResourceType);
        if (bytes) g_default = FromMemory(bytes.data, bytes.size);
        break;
      }
      case kResourceZip:
        g_default = FromZipFile(GetResourcePath() + GetResourceZipFile());
        break;
      default:
        g_default = FromFolder(GetResourcePath());
        break;
    }
  }
  return g_default;
}

void SkinArchive::ResetDefault() {
  std::lock_guard<std::mutex> lock(g_defaultMutex);
  // Windows that still hold the old archive keep it alive through their own shared_ptr.
  g_default.reset();
  g_defaultResolved = false;
}

bool SkinArchive::Read(const std::wstring& name, QByteArray* out) const {
  std::wstring n = NormalizeName(name);
  if (n.empty()) return false;
  // One zip handle serves all callers, and libzip does not allow its concurrent use.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!zip_) {
    QFile f(QString::fromStdString(common::NativePath(folder_ + n)));
    if (!f.open(QIODevice::ReadOnly)) return false;
    if (out) *out = f.readAll();
    return true;
  }
  std::string u = common::WideToUtf8(n);
  zip_int64_t index = zip_name_locate(zip_, u.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return false;
  zip_stat_t st;
  // The size is needed up front: it sets the buffer length and later exposes a short read.
  if (zip_stat_index(zip_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
  if (!out) return true;
  zip_file_t* f = zip_fopen_index(zip_, index, 0);
  if (!f) return false;
  QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
  zip_int64_t got = st.size ? zip_fread(f, data.data(), st.size) : 0;
  zip_fclose(f);
  // On a short or failed read *out keeps its former content.
  if (got != static_cast<zip_int64_t>(st.size)) return false;
  *out = std::move(data);
  return true;
}

bool SkinArchive::Contains(const std::wstring& name) const { return Read(name, nullptr); }

QPixmap SkinArchive::Picture(const std::wstring& name) const {
  QString key = QString::fromStdWString(NormalizeName(name)).toLower();
  if (const QPixmap* cached = pictures_.object(key)) return *cached;
  QByteArray bytes;
  QPixmap pm;
  if (Read(name, &bytes)) pm.loadFromData(bytes);
  // A 300 x 300 picture at 32 bits costs 351 kB. A null pixmap costs the minimum of 1, so a
  // missing name is cached as well and not looked up again until it is evicted or forgotten.
  const qsizetype kb = std::max<qsizetype>(1, qsizetype(pm.width()) * pm.height() * std::max(pm.depth(), 8) / 8 / 1024);
  pictures_.insert(key, new QPixmap(pm), kb);  // one larger than the whole cache is not kept
  return pm;
}

bool SkinArchive::IsPictureCached(const std::wstring& name) const {
  return pictures_.contains(QString::fromStdWString(NormalizeName(name)).toLower());
}

void SkinArchive::ForgetPictures(const std::wstring& folder) const {
  const QString prefix = QString::fromStdWString(NormalizeName(folder)).toLower();
  bool forgot = false;
  // keys() returns a separate list, so removing entries inside the loop is fine.
  for (const QString& key : pictures_.keys()) {
    // remove() stands first because || would otherwise skip it after the first hit.
    if (key.startsWith(prefix)) forgot = pictures_.remove(key) || forgot;
  }
  // Frames are a few hundred kB each: glibc keeps freed ones in its heap unless asked.
  if (forgot) malloc_trim(0);
}

QPixmap LoadSkinPicture(const SkinArchive* archive, const std::wstring& name, QSize drawSize) {
  if (name.empty()) return QPixmap();
  // A path that does not exist on disk goes on to the archive, where NormalizeName strips the
  // leading slash.
  if (name.front() == L'/') {
    QString path = QString::fromStdString(common::NativePath(name));
    if (QFileInfo::exists(path)) {
      QImageReader reader(path);
      const QSize size = reader.size();
      if (reader.format() == "jpeg" && size.isValid() && drawSize.width() > 0 && drawSize.height() > 0) {
        int divisor = 1;
        // A 1920 x 1080 file drawn at 400 x 200 gets divisor 4 (480 x 270); 8 would give a width
        // of 240, below the drawn 400.
        while (divisor < 8 && size.width() / (divisor * 2) >= drawSize.width() &&
               size.height() / (divisor * 2) >= drawSize.height())
          divisor *= 2;
        // The decoder rounds up: asking for exactly what it gives leaves Qt nothing to rescale.
        if (divisor > 1)
          reader.setScaledSize(QSize((size.width() + divisor - 1) / divisor, (size.height() + divisor - 1) / divisor));
      }
      // An existing file that cannot be decoded gives a null pixmap here, without trying the
      // archive.
      return QPixmap::fromImage(reader.read());
    }
  }
  return archive ? archive->Picture(name) : QPixmap();
}

}  // namespace kit
