#include "DiskProbe.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace hwstamp {
namespace {

constexpr int kAtaDrives = 4;       // drive numbers 0 to 3
constexpr size_t kKernelDisks = 4;  // as many as the controller/target pairs of the other path
constexpr unsigned char kIdentifyDevice = 0xEC;
constexpr unsigned char kIdentifyPacketDevice = 0xA1;

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string data;
  char buffer[256];
  while (data.size() < 4096 && in.read(buffer, sizeof buffer)) data.append(buffer, sizeof buffer);
  data.append(buffer, static_cast<size_t>(in.gcount()));
  return data;
}

std::string Trim(const std::string& text) {
  auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\0'; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Serials keep their leading blanks: they are laid out as the 20 IDENTIFY characters, where a
// right-justified serial (as SATA disks report it through VPD page 0x80) keeps its place.
std::string TrimTrailing(const std::string& text) {
  size_t e = text.size();
  while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\n' || text[e - 1] == '\r' || text[e - 1] == '\t' ||
                   text[e - 1] == '\0'))
    --e;
  return text.substr(0, e);
}

bool IsRemovable(const std::string& sysBlockDisk) { return Trim(ReadSmallFile(sysBlockDisk + "removable")) == "1"; }

// ATA PASS-THROUGH (16), PIO data-in of one 512-byte block.
bool AtaPassThroughIdentify(int fd, unsigned char command, IdentifyBlock* identify) {
  unsigned char cdb[16] = {};
  cdb[0] = 0x85;    // ATA PASS-THROUGH (16)
  cdb[1] = 4 << 1;  // protocol: PIO data-in
  cdb[2] = 0x0E;    // T_DIR in, BYT_BLOK, T_LENGTH in the sector count
  cdb[6] = 1;       // sector count
  cdb[13] = 0xA0;   // device
  cdb[14] = command;
  unsigned char sense[32] = {};
  IdentifyBlock data{};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = sizeof cdb;
  io.mx_sb_len = sizeof sense;
  io.dxfer_len = data.size();
  io.dxferp = data.data();
  io.cmdp = cdb;
  io.sbp = sense;
  io.timeout = 10000;
  if (::ioctl(fd, SG_IO, &io) != 0) return false;
  if (io.status != 0 || io.host_status != 0 || (io.driver_status & 0x0F) != 0) return false;
  *identify = data;
  return true;
}

// IDENTIFY data of one drive; IDENTIFY PACKET DEVICE when the device refuses IDENTIFY DEVICE, as
// packet (ATAPI) devices do.
bool ReadAtaIdentify(const std::string& devicePath, IdentifyBlock* identify) {
  int fd = ::open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) {
    ok = AtaPassThroughIdentify(fd, kIdentifyDevice, identify) ||
         AtaPassThroughIdentify(fd, kIdentifyPacketDevice, identify);
    if (!ok) {
      IdentifyBlock data{};
      if (::ioctl(fd, HDIO_GET_IDENTITY, data.data()) == 0) {
        RestoreIdentifyByteOrder(data);
        *identify = data;
        ok = true;
      }
    }
  }
  ::close(fd);
  return ok;
}

// Path 1: drive numbers 0 to 3, SCSI-attached (sd) or old IDE (hd) names.
bool ProbeAtaDrives(const ProbeRoots& roots, SerialText& kept) {
  bool anySucceeded = false;
  for (int drive = 0; drive < kAtaDrives; ++drive) {
    for (const char* prefix : {"sd", "hd"}) {
      std::string name = std::string(prefix) + static_cast<char>('a' + drive);
      std::string device = roots.dev + name;
      if (::access(device.c_str(), F_OK) != 0) continue;
      if (IsRemovable(roots.sys + "block/" + name + "/")) break;
      IdentifyBlock identify{};
      if (ReadAtaIdentify(device, &identify)) {
        anySucceeded = true;  // even when the serial is not kept
        RetainSerial(ExtractSerial(identify), kept);
      }
      break;  // one device per drive number
    }
  }
  return anySucceeded;
}

// Fixed disks known to the kernel in a stable order: physical ones have a "device" link, virtual
// ones (loop, ram, zram, dm, md) do not; removable media are left out.
std::vector<std::string> FixedDisks(const ProbeRoots& roots) {
  std::vector<std::string> disks;
  std::string blockDir = roots.sys + "block/";
  DIR* dir = ::opendir(blockDir.c_str());
  if (!dir) return disks;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    std::string path = blockDir + name + "/";
    struct stat st {};
    if (::stat((path + "device").c_str(), &st) != 0 || IsRemovable(path)) continue;
    disks.push_back(name);
  }
  ::closedir(dir);
  // sdb before sdaa, nvme2n1 before nvme10n1.
  std::sort(disks.begin(), disks.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return disks;
}

// Path 2 (in place of the controller path, which needs administrator rights on either system).
bool ProbeKernelSerials(const ProbeRoots& roots, SerialText& kept) {
  bool anySucceeded = false;
  std::vector<std::string> disks = FixedDisks(roots);
  for (size_t i = 0; i < disks.size() && i < kKernelDisks; ++i) {
    std::string serial = KernelDiskSerial(roots.sys + "block/" + disks[i] + "/");
    if (serial.empty()) continue;
    anySucceeded = true;
    RetainSerial(ExtractSerial(IdentifyBlockFromSerial(serial)), kept);
  }
  return anySucceeded;
}

}  // namespace

std::string KernelDiskSerial(const std::string& sysBlockDisk) {
  for (const char* file : {"device/serial", "serial"}) {
    std::string serial = TrimTrailing(ReadSmallFile(sysBlockDisk + file));
    if (!serial.empty()) return serial;
  }
  // VPD page 0x80: page code in byte 1, length in bytes 2-3, then the serial.
  std::string vpd = ReadSmallFile(sysBlockDisk + "device/vpd_pg80");
  if (vpd.size() >= 4 && static_cast<unsigned char>(vpd[1]) == 0x80) {
    size_t length = (static_cast<unsigned char>(vpd[2]) << 8) | static_cast<unsigned char>(vpd[3]);
    return TrimTrailing(vpd.substr(4, length));
  }
  return {};
}

uint32_t ProbeMachineNumber(const ProbeRoots& roots, ProbeOutcome* outcome) {
  ProbeOutcome result;
  SerialText kept{};
  if (ProbeAtaDrives(roots, kept)) {
    result.source = ProbeSource::AtaIdentify;
  } else if (ProbeKernelSerials(roots, kept)) {
    result.source = ProbeSource::KernelSerial;
  }
  // The legacy Windows 9x path (identify data through the IDE21201.VXD driver) has no
  // counterpart on Linux; the two paths above are all there is.
  uint32_t number = result.source == ProbeSource::None ? 0 : ComputeMachineNumber(kept.data());
  result.serial = kept;
  if (number == 0) {
    struct statvfs vfs {};
    if (::statvfs(roots.fsRoot.c_str(), &vfs) == 0) {
      number = FallbackNumber(vfs.f_bsize, vfs.f_frsize, vfs.f_blocks, vfs.f_fsid);
    } else {
      number = FallbackNumber(0, 0, 0, 0);
    }
    result.fallback = true;
  }
  if (outcome) *outcome = result;
  return number;
}

}  // namespace hwstamp
