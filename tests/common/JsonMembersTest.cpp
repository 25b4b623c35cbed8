/*
 * Feeds small JSON texts to the member checks and to three reply parsers, then compares what comes
 * back with literal expectations. Each parser reports in two layers: its return value says whether
 * the text gave a usable document, and the ok and message arguments carry what that document said.
 * A reply can therefore be read correctly and still mean failure.
 */
#include <gtest/gtest.h>

#include "common/JsonMembers.h"

namespace common {
namespace {

TEST(MemberTests, TypeAndNullRules) {
  rapidjson::Document d;
  d.Parse(R"({"b":true,"n":1,"s":"x","o":{},"z":null,"sn":"1"})");
  EXPECT_TRUE(HasBool(d, "b"));
  EXPECT_FALSE(HasBool(d, "n"));
  EXPECT_TRUE(HasNumber(d, "n"));
  EXPECT_FALSE(HasNumber(d, "sn"));
  EXPECT_TRUE(HasString(d, "s"));
  EXPECT_TRUE(HasObject(d, "o"));
  // A member that is present but null counts the same as an absent one: all four checks must
  // refuse it.
  for (const char* k : {"z", "missing"}) {
    EXPECT_FALSE(HasBool(d, k) || HasNumber(d, k) || HasString(d, k) || HasObject(d, k)) << k;
  }
  rapidjson::Document arr;
  arr.Parse("[1]");
  EXPECT_FALSE(HasNumber(arr, "0"));  // a root that is not an object has no members
}

struct BaseCase {
  const char* json;
  bool parsed;
  bool ok;
  const wchar_t* message;
};

TEST(BaseParsers, ResultCodeAcceptsOnlyTheNumberOne) {
  // Any JSON number equal to 1 succeeds, so 1.0 passes, while true and "1" are readable replies
  // that fail. When errorMsg and mes are both present, mes gives the message.
  const BaseCase cases[] = {
      {R"({"result":1,"mes":"m"})", true, true, L"m"},
      {R"({"result":1.0})", true, true, L""},
      {R"({"result":true})", true, false, L""},
      {R"({"result":"1"})", true, false, L""},
      {R"({"result":2,"errorMsg":"e"})", true, false, L"e"},
      {R"({"result":0,"errorMsg":"e","mes":"later"})", true, false, L"later"},
      {"null", false, false, L"document is null!\r\n"},
      {"{bad", false, false, L"Document, parse failed!\r\n"},
      {"", false, false, L"Document, parse failed!\r\n"},
  };
  for (const BaseCase& c : cases) {
    // The outputs start with the opposite of what failing rows expect, so a parser that returned
    // early without setting ok or clearing "old" would be caught.
    rapidjson::Document doc;
    bool ok = true;
    std::wstring msg = L"old";
    EXPECT_EQ(ParseResultCode(c.json, doc, ok, msg), c.parsed) << c.json;
    EXPECT_EQ(ok, c.ok) << c.json;
    EXPECT_EQ(msg, c.message) << c.json;
  }
}

TEST(BaseParsers, StatusMesAndResultMsg) {
  // Here only the boolean true succeeds, so the number 1 fails, the reverse of the result code
  // rule. Empty input has its own message.
  const BaseCase statusCases[] = {
      {R"({"status":true,"mes":"好"})", true, true, L"好"},
      {R"({"status":1})", true, false, L""},
      {R"({"status":"true"})", true, false, L""},
      {"", false, false, L"Document, parse failed sJsonData is empty !\r\n"},
      {"null", false, false, L"document is null!\r\n"},
      {"[1,2", false, false, L"Document, parse failed!\r\n"},
  };
  for (const BaseCase& c : statusCases) {
    rapidjson::Document doc;
    bool ok = true;
    std::wstring msg;
    EXPECT_EQ(ParseStatusMes(c.json, doc, ok, msg), c.parsed) << c.json;
    EXPECT_EQ(ok, c.ok) << c.json;
    EXPECT_EQ(msg, c.message) << c.json;
  }
  const BaseCase resultCases[] = {
      {R"({"result":true,"msg":"x"})", true, true, L"x"},
      {R"({"result":1,"msg":"x"})", true, false, L"x"},
      {R"({"result":null})", true, false, L""},
  };
  for (const BaseCase& c : resultCases) {
    rapidjson::Document doc;
    bool ok = true;
    std::wstring msg;
    EXPECT_EQ(ParseResultMsg(c.json, doc, ok, msg), c.parsed) << c.json;
    EXPECT_EQ(ok, c.ok) << c.json;
    EXPECT_EQ(msg, c.message) << c.json;
  }
}

TEST(BaseParsers, DeepNestingIsAnErrorNotACrash) {
  // A parser that recurses once per bracket would need 200000 nested calls; the input has to end
  // in the ordinary parse failure message.
  std::string deep(200000, '[');
  rapidjson::Document doc;
  bool ok;
  std::wstring msg;
  EXPECT_FALSE(ParseStatusMes(deep, doc, ok, msg));
  EXPECT_EQ(msg, L"Document, parse failed!\r\n");
}

}  // namespace
}  // namespace common
