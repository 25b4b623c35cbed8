// The administrator's guide (docs/admin.md) against the code: its sample settings.ini names every
// setting the program reads (section and key), and nothing the program does not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Key = std::pair<std::string, std::string>;

// Every source of src/ as one text per file.
std::vector<std::string> Sources() {
  std::vector<std::string> texts;
  for (const auto& e : fs::recursive_directory_iterator(testsupport::SourceDir() + "/src"))
    if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h"))
      texts.push_back(testsupport::ReadFile(e.path().string()));
  return texts;
}

// The keys of the guide's settings.ini sample: "key=" and ";key=" lines under their [section].
std::set<Key> GuideKeys() {
  const std::string guide = testsupport::ReadFile(testsupport::SourceDir() + "/docs/admin.md");
  const size_t heading = guide.find("### `settings.ini`");
  const size_t start = guide.find("```ini\n", heading);
  const size_t end = guide.find("```", start + 7);
  std::set<Key> keys;
  if (heading == std::string::npos || start == std::string::npos || end == std::string::npos) return keys;
  std::istringstream lines(guide.substr(start + 7, end - start - 7));
  std::string section;
  const std::regex sectionLine(R"(\[(\w+)\])"), keyLine(R"(;?(\w+)=.*)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, sectionLine)) section = m[1];
    else if (std::regex_match(line, m, keyLine)) keys.insert({section, m[1]});
  }
  return keys;
}

}  // namespace

TEST(AdminGuide, TheSampleSettingsNameEverySettingTheProgramReads) {
  const std::set<Key> guide = GuideKeys();
  ASSERT_GT(guide.size(), 30u) << "no settings.ini sample found in docs/admin.md";
  const std::vector<std::string> sources = Sources();
  // Every setting read by section and key name at the call.
  const std::regex read(R"re(Get(?:Utf8|Int|String)\(\s*L"(\w+)",\s*L"(\w+)")re");
  std::set<Key> readKeys;
  for (const std::string& text : sources)
    for (auto it = std::sregex_iterator(text.begin(), text.end(), read); it != std::sregex_iterator(); ++it)
      readKeys.insert({(*it)[1], (*it)[2]});
  ASSERT_FALSE(readKeys.empty());
  for (const Key& key : readKeys) {
    if (key.first == "DEBUG_LEVEL" || key.first == "info" || key.first == "system") continue;  // other files' keys
    EXPECT_TRUE(guide.count(key)) << "[" << key.first << "] " << key.second << " is read but not in docs/admin.md";
  }
  // And the guide names no key the program does not know.
  for (const Key& key : guide) {
    bool known = false;
    for (const std::string& text : sources) known = known || text.find("L\"" + key.second + "\"") != std::string::npos;
    EXPECT_TRUE(known) << "[" << key.first << "] " << key.second << " is in docs/admin.md but nowhere in src/";
  }
}
