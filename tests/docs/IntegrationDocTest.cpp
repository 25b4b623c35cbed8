// The integration guide must say what the client does: each example it marks with
// "<!-- example: KIND ... -->" is read here and checked against the client's own code (a result
// must be what the client writes for those values, a configuration must parse to what the mark
// says, a proctor stanza must be read as that command), against the published JSON Schemas, and
// its table of page functions against the page API's own script.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <strophe.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>

#include "common/Strings.h"
#include "face/CFaceDetectionController.h"
#include "face/FunctionConfigParser.h"
#include "face/ResultJson.h"
#include "im/AppAlertParser.h"
#include "net/ResponseParsers.h"
#include "platform/chat/CommandWire.h"
#include "support/JsonSchema.h"
#include "support/TestSupport.h"

namespace {

struct Example {
  std::vector<std::string> mark;  // the words after "example:"
  std::string text;               // the fenced block, or the table's lines
  int line = 0;
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<Example> Examples() {
  std::istringstream in(testsupport::ReadFile(testsupport::SourceDir() + "/docs/integration.md"));
  static const std::regex kMark(R"(^\s*<!-- example: (.*) -->\s*$)");
  std::vector<Example> examples;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::smatch m;
    if (!std::regex_match(line, m, kMark)) continue;
    Example e{Words(m[1].str()), "", number};
    std::getline(in, line);
    ++number;
    while (line.find_first_not_of(' ') == std::string::npos && in) {
      std::getline(in, line);
      ++number;
    }
    if (line.find("```") != std::string::npos) {  // a fenced block, up to its end
      while (std::getline(in, line) && line.find("```") == std::string::npos) {
        ++number;
        e.text += line + "\n";
      }
      ++number;
    } else {  // a table, up to the first line that is not one
      do {
        if (line.rfind('|', line.find_first_not_of(' ')) != 0 && line.find('|') == std::string::npos) break;
        e.text += line + "\n";
        ++number;
      } while (std::getline(in, line));
    }
    examples.push_back(e);
  }
  return examples;
}

std::vector<Example> ExamplesOf(const std::string& kind) {
  std::vector<Example> out;
  for (const Example& e : Examples())
    if (!e.mark.empty() && e.mark[0] == kind) out.push_back(e);
  return out;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  size_t first = s.find_first_not_of(" \n");
  return first == std::string::npos ? "" : s.substr(first);
}

std::string Text(const rapidjson::Value& v, const char* key) {
  return v.HasMember(key) && v[key].IsString() ? v[key].GetString() : "";
}

std::string Compact(const rapidjson::Value& value) {
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  value.Accept(w);
  return sb.GetString();
}

std::string Where(const Example& e) { return "docs/integration.md line " + std::to_string(e.line); }

// What the client writes for the values an example carries.
std::string ClientJson(const std::string& callback, const rapidjson::Document& d, const std::string& example) {
  if (callback == "CLIENT_FACE_RECOGNITION_BLINK") {
    for (int code = 1; code <= 4; ++code)
      for (bool uploaded : {false, true}) {
        std::string json = face::CollectionResultJson(code, Text(d, "currentFaceId"), uploaded);
        if (json == example) return json;
      }
    return "(no result code gives it)";
  }
  if (callback == "CLIENT_FACE_COLLECTION")
    return face::FaceMonitorResultJson(Text(d, "objectId"), Text(d, "picCollectTime"), Text(d, "completeTime"),
                                       Text(d, "funconfig"));
  if (callback == "CLIENT_SNAP_SHOT")
    return face::ScreenshotResultJson(Text(d, "objectId"), d["captureStatus"].GetInt(), Text(d, "frontFaceId"),
                                      d["collectStatus"].GetInt(), Text(d, "funconfig"));
  if (callback == "CLIENT_WEB_LIFECYCLE")
    return face::CFaceDetectionController::LockStateJson(d["lockStatus"].GetInt() == 1);
  return "(unknown callback)";
}

TEST(IntegrationDoc, EveryCallbackExampleIsWhatTheClientSendsAndFitsItsSchema) {
  const auto examples = ExamplesOf("callback");
  std::map<std::string, int> seen;
  for (const Example& e : examples) {
    ASSERT_EQ(e.mark.size(), 2u) << Where(e);
    const std::string callback = e.mark[1], json = Trim(e.text);
    ++seen[callback];
    const std::string schema = testsupport::CallbackSchema(callback);
    ASSERT_FALSE(schema.empty()) << Where(e) << ": " << callback << " is not a callback";
    EXPECT_EQ(testsupport::SchemaViolation(schema, json), "") << Where(e);
    rapidjson::Document d;
    d.Parse(json.c_str());
    ASSERT_TRUE(d.IsObject()) << Where(e);
    EXPECT_EQ(ClientJson(callback, d, json), json) << Where(e);
  }
  for (const char* name :
       {"CLIENT_FACE_RECOGNITION_BLINK", "CLIENT_FACE_COLLECTION", "CLIENT_WEB_LIFECYCLE", "CLIENT_SNAP_SHOT"})
    EXPECT_GE(seen[name], 1) << "no example of " << name;
}

TEST(IntegrationDoc, ConfigurationExamplesParseToWhatTheGuideSays) {
  const auto examples = ExamplesOf("config");
  ASSERT_GE(examples.size(), 3u);
  for (const Example& e : examples) {
    ASSERT_GE(e.mark.size(), 3u) << Where(e);
    std::map<std::string, std::string> expected;
    for (size_t i = 2; i < e.mark.size(); ++i) {
      size_t eq = e.mark[i].find('=');
      expected[e.mark[i].substr(0, eq)] = e.mark[i].substr(eq + 1);
    }
    const std::string json = Trim(e.text);
    std::string error;
    if (e.mark[1] == "function") {
      EXPECT_EQ(testsupport::SchemaViolation("config-function.schema.json", json), "") << Where(e);
      face::FunctionConfig config;
      EXPECT_TRUE(face::ParseFunctionConfig(json, &config, &error)) << Where(e) << ": " << error;
      EXPECT_EQ(config.enable ? "1" : "0", expected["enable"]) << Where(e);
      EXPECT_EQ(std::to_string(config.interval), expected["interval"]) << Where(e);
    } else if (e.mark[1] == "screen-cutting") {
      EXPECT_EQ(testsupport::SchemaViolation("config-screen-cutting.schema.json", json), "") << Where(e);
      bool open = false;
      EXPECT_TRUE(face::ParseScreenCuttingSwitch(json, &open, &error)) << Where(e) << ": " << error;
      EXPECT_EQ(open ? "1" : "0", expected["open"]) << Where(e);
    } else {
      ADD_FAILURE() << Where(e) << ": unknown configuration " << e.mark[1];
    }
  }
}

TEST(IntegrationDoc, PlatformAnswerExamplesAreReadAsTheGuideSays) {
  const auto units = ExamplesOf("unit-login-answer");
  ASSERT_EQ(units.size(), 1u);
  std::wstring address, error;
  EXPECT_TRUE(net::ParseLoginUrl(Trim(units[0].text), address, error)) << common::WideToUtf8(error);
  EXPECT_EQ(common::WideToUtf8(address), units[0].mark.at(1));

  const auto sso = ExamplesOf("sso-answer");
  ASSERT_EQ(sso.size(), 1u);
  net::LoginUserRecord user;
  net::StatusResult result;
  EXPECT_TRUE(net::ParseIMAccount(Trim(sso[0].text), user, result, error)) << common::WideToUtf8(error);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(user.imUserName, sso[0].mark.at(1));
}

// The command a proctor's stanza carries, as the client's chat layer reads it.
struct Command {
  std::string action;
  std::map<std::string, std::string> attributes;
  size_t bodies = 0;
};

Command ReadStanza(const std::string& xml) {
  xmpp_initialize();
  xmpp_ctx_t* ctx = xmpp_ctx_new(nullptr, nullptr);
  Command command;
  xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(ctx, xml.c_str());
  if (stanza) {
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    if (chat::wire::HasCommandBody(stanza)) {
      if (chat::MessagePtr m = chat::wire::ParseMessage(stanza, now, "localhost")) {
        command.bodies = m->bodies().size();
        for (const auto& body : m->bodies())
          if (body->type() == chat::MessageBody::kCommand)
            command.action = static_cast<const chat::CmdMessageBody&>(*body).action();
        for (const auto& [name, value] : m->ext()) command.attributes[name] = value->value();
      }
    }
    xmpp_stanza_release(stanza);
  }
  xmpp_ctx_free(ctx);
  return command;
}

// What the client does with a command's attributes: the alert it would show, the capture
// configuration it would use.
void ExpectUsableCommand(const Example& e, const Command& command) {
  if (command.action == "CMD_APP_ALERT") {
    const std::string alert = command.attributes.count("alertData") ? command.attributes.at("alertData") : "";
    EXPECT_EQ(testsupport::SchemaViolation("proctor-alert.schema.json", alert), "") << Where(e);
    ui::AppAlertRecord record;
    std::wstring error;
    EXPECT_TRUE(im::ParseAppAlert(alert, record, error)) << Where(e);
    EXPECT_FALSE(record.title.empty() || record.content.empty() || record.buttonText.empty())
        << Where(e) << ": the client would show no alert";
  } else if (command.action == "CMD_EXAM_SCREEN_CAPTURE") {
    const std::string config = command.attributes.count("captureConfig") ? command.attributes.at("captureConfig") : "";
    EXPECT_EQ(testsupport::SchemaViolation("config-function.schema.json", config), "") << Where(e);
    face::FunctionConfig parsed;
    std::string error;
    EXPECT_TRUE(face::ParseFunctionConfig(config, &parsed, &error)) << Where(e) << ": " << error;
  } else {
    ADD_FAILURE() << Where(e) << ": the client knows no action " << command.action;
  }
}

TEST(IntegrationDoc, ProctorStanzasAreReadAsTheCommandsTheyClaim) {
  const auto examples = ExamplesOf("stanza");
  ASSERT_EQ(examples.size(), 2u);
  for (const Example& e : examples) {
    const Command command = ReadStanza(e.text);
    EXPECT_EQ(command.bodies, 1u) << Where(e);
    EXPECT_EQ(command.action, e.mark.at(1)) << Where(e);
    ExpectUsableCommand(e, command);
  }
}

TEST(IntegrationDoc, ProctorCommandFilesCarryACommandTheClientUses) {
  const auto examples = ExamplesOf("proctor-command");
  ASSERT_GE(examples.size(), 1u);
  for (const Example& e : examples) {
    rapidjson::Document d;
    d.Parse(Trim(e.text).c_str());
    ASSERT_TRUE(d.IsObject() && d.HasMember("attributes") && d["attributes"].IsObject()) << Where(e);
    Command command{Text(d, "action"), {}, 1};
    EXPECT_EQ(command.action, e.mark.at(1)) << Where(e);
    // As proctor-send sends it: an object or array value as its JSON text.
    for (const auto& m : d["attributes"].GetObject())
      command.attributes[m.name.GetString()] = m.value.IsString() ? m.value.GetString() : Compact(m.value);
    ExpectUsableCommand(e, command);
  }
}

TEST(IntegrationDoc, TheFunctionTableIsThePageApiOfTheClient) {
  // The page API's script defines each function as plain('Name') or withText('Name').
  const std::string script = testsupport::ReadFile(testsupport::SourceDir() + "/src/platform/web/PageApi.cpp");
  static const std::regex kDefinition(R"(cef\.(\w+) = (plain|withText)\('(\w+)'\);)");
  std::map<std::string, bool> client;  // name -> takes a text
  for (auto it = std::sregex_iterator(script.begin(), script.end(), kDefinition); it != std::sregex_iterator(); ++it)
    client[(*it)[1].str()] = (*it)[2].str() == "withText";
  ASSERT_EQ(client.size(), 8u) << "the page API's script changed its form";

  const auto tables = ExamplesOf("functions");
  ASSERT_EQ(tables.size(), 1u);
  std::map<std::string, bool> documented;
  static const std::regex kRow(R"(^\| `cef\.(\w+)\((\w*)\)` \| ([^|]+) \|)");
  std::istringstream rows(tables[0].text);
  for (std::string row; std::getline(rows, row);) {
    std::smatch m;
    if (std::regex_search(row, m, kRow)) documented[m[1].str()] = !m[2].str().empty();
  }
  EXPECT_EQ(documented, client);
}

}  // namespace
