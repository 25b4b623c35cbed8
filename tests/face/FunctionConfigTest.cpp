// What the page and the proctor send to switch monitoring and capture, and what the page gets back.
#include <gtest/gtest.h>

#include "face/FunctionConfigParser.h"
#include "face/ResultJson.h"

namespace {

using face::FunctionConfig;

TEST(FunctionConfig, MembersNumbersAndStrings) {
  struct Case {
    const char* json;
    FunctionConfig want;
  };
  const Case cases[] = {
      {R"({"enable":1,"internalTime":30000,"funconfig":{"examId":"e1","uid":10001}})",
       {true, 30000, R"({"examId":"e1","uid":10001})"}},
      {R"({"enable":"1","internal":"3000","internalTime":5000})", {true, 3000, ""}},
      {R"({"internalTime":5000,"internal":"3000"})", {false, 3000, ""}},
      {R"({"enable":0,"internalTime":"2000","funconfig":"plain text"})", {false, 2000, "plain text"}},
      {R"({"enable":"-1","internalTime":-5})", {false, -5, ""}},
      {R"({"enable":0.5,"internalTime":1500.9})", {true, 1500, ""}},
      {R"({"enable":"abc","internal":"x","internalTime":"4000ms"})", {false, 4000, ""}},
      {R"({"internalTime":"0x10","internal":"nan"})", {false, 0, ""}},
      {R"({"internalTime":99999999999})", {false, 2147483647, ""}},
      {R"({"internalTime":"-99999999999"})", {false, -2147483647 - 1, ""}},
      {R"({"enable":true,"internalTime":null,"funconfig":[1,2]})", {false, 0, ""}},
      {R"({})", {false, 0, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    FunctionConfig got{true, 7, "stale"};
    std::string error = "stale";
    EXPECT_TRUE(face::ParseFunctionConfig(c.json, &got, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(got.enable, c.want.enable);
    EXPECT_EQ(got.interval, c.want.interval);
    EXPECT_EQ(got.funconfig, c.want.funconfig);
  }
}

TEST(FunctionConfig, ParseErrorsLeaveTheDefaultRecord) {
  struct Case {
    const char* json;
    const char* error;
  };
  for (const Case& c : {Case{"", "Json is empty!"}, Case{"{\"enable\":1", "Document, parse failed!\r\n"},
                        Case{"enable=1", "Document, parse failed!\r\n"}, Case{"[1,2]", "document is null!\r\n"},
                        Case{"null", "document is null!\r\n"}, Case{"42", "document is null!\r\n"}}) {
    SCOPED_TRACE(c.json);
    FunctionConfig got{true, 7, "stale"};
    std::string error;
    EXPECT_FALSE(face::ParseFunctionConfig(c.json, &got, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(got, FunctionConfig{});
    bool open = true;
    EXPECT_FALSE(face::ParseScreenCuttingSwitch(c.json, &open, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(open);
  }
  // A configuration nested beyond reason: parsed without recursion, its funconfig not kept.
  std::string deep = R"({"enable":1,"funconfig":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  FunctionConfig got;
  EXPECT_TRUE(face::ParseFunctionConfig(deep, &got, nullptr));
  EXPECT_TRUE(got.enable);
  std::string deepObject = R"({"enable":1,"funconfig":{"a":)" + std::string(200, '[') + std::string(200, ']') + "}}";
  EXPECT_TRUE(face::ParseFunctionConfig(deepObject, &got, nullptr));
  EXPECT_EQ(got.funconfig, "");
}

TEST(FunctionConfig, ScreenCuttingSwitch) {
  struct Case {
    const char* json;
    bool open;
  };
  for (const Case& c :
       {Case{R"({"is_open":true})", true}, Case{R"({"is_open":false})", false}, Case{R"({"is_open":1})", true},
        Case{R"({"is_open":0})", false}, Case{R"({"is_open":"true"})", false}, Case{R"({})", false}}) {
    SCOPED_TRACE(c.json);
    bool open = !c.open;
    EXPECT_TRUE(face::ParseScreenCuttingSwitch(c.json, &open, nullptr));
    EXPECT_EQ(open, c.open);
  }
}

TEST(ResultJson, CollectionResultPerCode) {
  EXPECT_EQ(face::CollectionResultJson(1, "obj", true),
            R"({"collectedFaceId":"","currentFaceId":"","collectStatus":-3,"LiveDetectionStatus":0})");
  EXPECT_EQ(face::CollectionResultJson(2, "obj", true),
            R"({"collectedFaceId":"","currentFaceId":"","collectStatus":-4,"LiveDetectionStatus":0})");
  EXPECT_EQ(face::CollectionResultJson(3, "obj", true),
            R"({"collectedFaceId":"","currentFaceId":"obj","collectStatus":0,"LiveDetectionStatus":1})");
  EXPECT_EQ(face::CollectionResultJson(4, "obj", false),
            R"({"collectedFaceId":"","currentFaceId":"obj","collectStatus":1,"LiveDetectionStatus":0})");
  for (int code : {0, 5, -1, 6}) EXPECT_EQ(face::CollectionResultJson(code, "obj", true), "") << code;
}

TEST(ResultJson, MonitorAndScreenshotMembersInOrder) {
  EXPECT_EQ(face::FaceMonitorResultJson("o1", "1700000000000", "1700000000500", R"({"a":"\"q\""})"),
            R"({"similarity":0,"recognizeStatus":0,"status":false,"backObjectId":"","objectId":"o1",)"
            R"("picCollectTime":"1700000000000","completeTime":"1700000000500","funconfig":"{\"a\":\"\\\"q\\\"\"}"})");
  EXPECT_EQ(face::FaceMonitorResultJson("", "1700000000000", "", ""),
            R"({"similarity":0,"recognizeStatus":0,"status":false,"backObjectId":"","objectId":"",)"
            R"("picCollectTime":"1700000000000","funconfig":""})");
  EXPECT_EQ(
      face::ScreenshotResultJson("s1", 1, "f1", 1, "cfg"),
      R"({"objectId":"s1","captureStatus":1,"backFaceId":"","frontFaceId":"f1","collectStatus":1,"funconfig":"cfg"})");
  EXPECT_EQ(face::ScreenshotResultJson("", -1, "", 0, ""),
            R"({"objectId":"","captureStatus":-1,"backFaceId":"","frontFaceId":"","collectStatus":0,"funconfig":""})");
}

}  // namespace
