// An institution's own exam page, served by the simulator from a folder of its own
// (--exam-pages), in the real client: the page hands over its cookies, asks for the face check and
// then for monitoring, as the integration guide tells an integrator to; what the client called
// back is what the page's recorder saw, and it fits the published schemas. The same run checks
// that every request the client itself made of the platform is one the guide lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "support/E2eFixture.h"
#include "support/JsonSchema.h"
#include "support/SimCloudStore.h"
#include "support/TestSupport.h"
#include "support/camera/CameraClips.h"
#include "support/face/FaceScenes.h"

namespace {

using namespace std::chrono_literals;
using testsupport::E2eFixture;
using testsupport::JsonMember;

// The page an integrator writes from the guide: no driver of ours, only the page API.
constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>院校考试</title></head>
<body><h1>院校自己的考试页</h1><ul id="log"></ul>
<script>
  function show(t) { var li = document.createElement('li'); li.textContent = t; document.getElementById('log').appendChild(li); }
  function CLIENT_FACE_RECOGNITION_BLINK(result) {
    show('face: ' + JSON.stringify(result));
    if (result.collectStatus === 1)
      cef.OpenFaceMonitor('{"enable":1,"internalTime":1500,"funconfig":{"from":"institution","exam":42}}');
  }
  function CLIENT_FACE_COLLECTION(result) { show('monitor: ' + JSON.stringify(result)); }
  window.addEventListener('load', function () {
    cef.notificationClient();
    setTimeout(function () { cef.OpenFaceCheck(); }, 1500);
  });
</script></body></html>
)HTML";

// "GET /path" of every row of the guide's endpoint table (placeholders such as {cloud_server}
// dropped, the query cut off).
std::set<std::string> DocumentedPaths() {
  const std::string doc = testsupport::ReadFile(testsupport::SourceDir() + "/docs/integration.md");
  std::set<std::string> paths;
  static const std::regex kRow(R"(\| (GET|POST) \| `(?:\{\w+\})?([^`?]*)[^`]*` \|)");
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), kRow); it != std::sregex_iterator(); ++it)
    paths.insert((*it)[1].str() + " " + (*it)[2].str());
  return paths;
}

TEST(IntegrationRun, AnInstitutionsOwnPageGetsTheFaceCheckAndMonitoringAsTheGuideSays) {
  testsupport::TempDir pages;
  std::ofstream(pages.File("index.html")) << kPage;
  testsupport::TempDir cameraDir;
  const std::string clip = testsupport::WriteBlinkClip(cameraDir.path());
  const std::string tree = testsupport::WriteOneCameraTree(cameraDir.path() + "devices/");
  testsupport::E2eOptions options;
  options.simConfig = {"site.exam_pages=" + pages.path()};
  options.settings = {{"camera", "source", clip},
                      {"camera", "devices_root", tree},
                      {"camera", "open_pause_ms", "0"},
                      {"camera", "source_loop", "1"}};
  E2eFixture e2e(options);
  ASSERT_TRUE(e2e.ok()) << e2e.error();
  e2e.PageLogin();
  ASSERT_TRUE(e2e.StartProgram()) << e2e.error();

  auto loaded = e2e.WaitPageResult("loaded", "custom", 60s, "custom");
  ASSERT_TRUE(loaded) << e2e.LastWait();
  EXPECT_EQ(loaded->notes["cef"], "object");
  EXPECT_NE(loaded->notes["href"].find("/exam/site/index.html"), std::string::npos) << loaded->notes["href"];
  ASSERT_TRUE(e2e.WaitUntil(
      "the candidate's IM login", [&] { return !e2e.ImSession().empty(); }, 30s))
      << e2e.LastWait();

  // The face window, by its title as window lists show it.
  EXPECT_TRUE(e2e.WaitUntil(
      "the face window",
      [&] {
        for (const auto& w : e2e.ProgramWindows())
          if (w.viewable && w.title.find("人脸检测窗口") != std::string::npos) return true;
        return false;
      },
      30s))
      << e2e.LastWait();
  auto face = e2e.WaitPageResult("callback", "CLIENT_FACE_RECOGNITION_BLINK", 90s, "custom");
  ASSERT_TRUE(face) << e2e.LastWait() << "\n" << e2e.ProgramLog("face_check.txt");
  const std::string faceJson = face->notes["value"];
  EXPECT_EQ(testsupport::SchemaViolation("callback-face-check.schema.json", faceJson), "");
  EXPECT_EQ(JsonMember(faceJson, "collectStatus"), "1") << faceJson;
  EXPECT_FALSE(testsupport::CloudObject(e2e.sim(), JsonMember(faceJson, "currentFaceId")).objectId.empty()) << faceJson;

  // The page's own call, as the recorder saw it, and the client's answer to it.
  ASSERT_TRUE(e2e.WaitPageResult("action", "OpenFaceMonitor", 20s, "custom")) << e2e.LastWait();
  auto monitor = e2e.WaitPageResult("callback", "CLIENT_FACE_COLLECTION", 30s, "custom");
  ASSERT_TRUE(monitor) << e2e.LastWait() << "\n" << e2e.ProgramLog("face_monitor.txt");
  const std::string monitorJson = monitor->notes["value"];
  EXPECT_EQ(testsupport::SchemaViolation("callback-face-monitor.schema.json", monitorJson), "");
  EXPECT_EQ(JsonMember(monitorJson, "funconfig"), R"({"from":"institution","exam":42})");
  testsupport::SimCloudObject photo = testsupport::CloudObject(e2e.sim(), JsonMember(monitorJson, "objectId"));
  EXPECT_NE(photo.filename.find("_monitor.jpg"), std::string::npos) << monitorJson;
  EXPECT_EQ(photo.uid, 10001);

  // Every request the client itself made of the platform is in the guide's endpoint table. The
  // browser sends the client's user agent too; its requests carry the headers libcurl never sends.
  const std::set<std::string> documented = DocumentedPaths();
  ASSERT_GE(documented.size(), 6u) << "the endpoint table changed its form";
  std::set<std::string> asked;
  for (const testsupport::SimEvent& e : e2e.sim().Events()) {
    auto ua = e.headers.find("User-Agent");
    if (ua == e.headers.end() || ua->second.rfind("corvantaExamPc/", 0) != 0) continue;
    bool browser = false;
    for (const auto& [name, value] : e.headers) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      browser = browser || lower == "accept-language" || lower.rfind("sec-fetch-", 0) == 0;
    }
    if (browser) continue;
    asked.insert(e.method + " " + e.path);
  }
  EXPECT_GE(asked.size(), 4u);
  for (const std::string& request : asked) EXPECT_TRUE(documented.count(request)) << request << " is not in the guide";
}

}  // namespace
