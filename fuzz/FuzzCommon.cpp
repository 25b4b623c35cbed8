// The configuration files delivered with an installation: the INI reader and writer, the
// settings reader and the protected-value decoder.
#include <clocale>
#include <string>

#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "common/IniFile.h"
#include "common/Md5.h"
#include "common/Paths.h"
#include "common/ProtectedValue.h"
#include "common/Settings.h"
#include "common/Strings.h"

namespace {

// One file per process in a folder of its own, removed at exit; the readers take paths.
struct ScratchFile {
  std::wstring Write(const std::string& data) const { return common::Utf8ToWide(dir.Write("file.ini", data)); }
  fuzz::ScratchDir dir;
};

const ScratchFile& Scratch() {
  static ScratchFile file;
  return file;
}

}  // namespace

TAVRO_FUZZ_TARGET(ini_file) {
  // Files without a byte-order mark that are not UTF-8 are read in the locale's encoding: the
  // one of an installation in China.
  static const bool localeSet = std::setlocale(LC_ALL, "zh_CN.gbk") || std::setlocale(LC_ALL, "");
  (void)localeSet;
  common::IniFile::DecodeText(input);
  std::wstring path = Scratch().Write(input);
  for (const wchar_t* section : {L"URL", L"PORT", L"PATH", L"USE_INPUT", L""}) {
    common::IniFile::ReadString(path, section, L"Host");
    common::IniFile::ReadInt(path, section, L"Port", -1);
  }
  // A value written is the value read back, whatever else the file holds and in whichever
  // encoding it is kept.
  if (!common::IniFile::WriteString(path, L"Fuzz", L"key", L"value 1")) std::abort();
  if (common::IniFile::ReadString(path, L"Fuzz", L"key") != L"value 1") std::abort();
}

TAVRO_FUZZ_TARGET(settings) {
  common::Settings& settings = common::Settings::Instance();
  settings.LoadFrom(Scratch().Write(input));
  settings.GetString(L"services", L"qr_server", L"");
  settings.GetUtf8(L"store", L"pass_phrase", "");
  settings.GetInt(L"im", L"port", 5222, 1, 65535);
  settings.GetInt(L"im", L"login_timeout_ms", 10000, 1, 600000);
}

TAVRO_FUZZ_TARGET(protected_value) {
  static const common::ProtectionKeys keys = common::ProtectionKeys::Defaults();
  common::DecodeProtectedValue(input, keys);
  // With its digest appended, so that the input reaches the salt, key and cipher steps.
  common::DecodeProtectedValue(input + common::Md5HexUpper(input + keys.programKey), keys);
  std::string bytes;
  if (common::HexToBytes(input, &bytes) && common::BytesToHex(bytes).size() != input.size()) std::abort();
  std::string key;
  common::DeriveProtectionKey(keys, input.substr(0, 4), &key);
}
