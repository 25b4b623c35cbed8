#pragma once
// Small helpers shared by the tests: a temporary folder that is removed afterwards, whole-file
// reads, and waiting for a condition while the Qt event loop runs.
#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// Removed with everything in it when the object goes, unless TAVRO_KEEP_TEMP=1 (the secrets check
// keeps every folder of a run to search it).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // With a trailing "/".
  const std::string& path() const { return path_; }
  std::wstring wpath() const;
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Appends "kind<TAB>value" to the file TAVRO_SECRETS_FILE names, when set: secrets a fixture
// hands to a server (the simulator records its own), for scripts/secrets-check.sh.
void RecordSecret(const std::string& kind, const std::string& value);

std::string ReadFile(const std::string& path);
// The contents of every file directly in folder (hidden ones aside), one after the other.
std::string ReadAllFiles(const std::string& folder);
void WriteFile(const std::string& path, const std::string& data);

// One member of a JSON object as text: a string as it stands, an integer in decimal, a bool as
// "true"/"false"; "<missing>" when the text is not an object or lacks the member, "<other>" for
// any other value.
std::string JsonMember(const std::string& json, const char* key);
// Runs the Qt event loop until condition() is true or timeout passes; returns condition().
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// A loopback TCP port nobody listens on for as long as this object lives: bound and never
// listening, so a connection to it is refused, and no other program (nor a client's ephemeral
// port) can take it meanwhile, as it could a port bound once and released.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }  // -1 when no port could be bound

 private:
  int fd_ = -1;
  int port_ = -1;
};

// Source tree root (TAVRO_SOURCE_DIR, set by CTest).
std::string SourceDir();
// Folder of the test binaries (also where the program's executable and tools are built).
std::string BinDir();

}  // namespace testsupport
