// The rules of the one HTTP path that its callers pick per request: where each redirect policy
// lets a transfer go, that every following policy stops after ten redirects, the answer's cap
// (with and without the headers kept), a transfer that wants only the status, the stop flag, and
// the one reader of [net].
#include "net/HttpTransfer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "NetTestEnv.h"
#include "common/Settings.h"

namespace net {
namespace {

using nettest::Env;
using Clock = std::chrono::steady_clock;

class HttpTransfer : public nettest::SimTest {
 protected:
  HttpRequest Request(const std::string& url) { return NetRequest(url, ReadNetSettings(common::Settings::Instance())); }
};

const char* Name(Redirects r) {
  switch (r) {
    case Redirects::Follow:
      return "Follow";
    case Redirects::FollowKeepHttps:
      return "FollowKeepHttps";
    case Redirects::SameHost:
      return "SameHost";
    case Redirects::None:
      return "None";
  }
  return "?";
}

TEST_F(HttpTransfer, EachRedirectPolicyGoesWhereItMay) {
  enum Outcome { Followed, Refused, Unsupported, Answered };
  const std::string http = sim().HttpBase() + "/sim/echo";
  const std::string https = sim().HttpsBase() + "/sim/echo";
  const std::string otherHost = "https://localhost:" + std::to_string(sim().HttpsPort()) + "/sim/echo";
  const std::string gopher = "gopher://127.0.0.1:1/_INJECTED";
  const struct {
    Redirects policy;
    std::string from, to;
    Outcome outcome;
  } cases[] = {
      {Redirects::Follow, https, http, Followed},
      {Redirects::Follow, http, gopher, Unsupported},
      {Redirects::FollowKeepHttps, https, http, Unsupported},
      {Redirects::FollowKeepHttps, https, https, Followed},
      {Redirects::FollowKeepHttps, http, https, Followed},
      {Redirects::FollowKeepHttps, http, gopher, Unsupported},
      {Redirects::SameHost, https, http, Refused},
      {Redirects::SameHost, https, otherHost, Refused},
      {Redirects::SameHost, https, https, Followed},
      {Redirects::SameHost, http, https, Followed},
      {Redirects::SameHost, http, gopher, Refused},
      {Redirects::None, http, https, Answered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Name(c.policy)) + ": " + c.from + " -> " + c.to);
    ASSERT_TRUE(sim().ClearEvents());
    ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "location", .count = 1, .location = c.to}));
    HttpRequest request = Request(c.from);
    request.redirects = c.policy;
    const HttpResult result = PerformTransfer(request);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.Ok(), c.outcome == Followed) << result.code << " " << result.status;
    EXPECT_EQ(sim().Events("/sim/echo").size(), c.outcome == Followed ? 2u : 1u);
    EXPECT_EQ(result.refusedLocation, c.outcome == Refused ? c.to : "");
    EXPECT_EQ(result.code, c.outcome == Unsupported ? CURLE_UNSUPPORTED_PROTOCOL : CURLE_OK);
    if (c.outcome == Answered) {
      EXPECT_EQ(result.status, 302);
    }
    ASSERT_TRUE(sim().ClearFaults());
  }
  // Without a redirect, nothing but http and https is spoken under any policy.
  for (Redirects policy : {Redirects::Follow, Redirects::FollowKeepHttps, Redirects::SameHost, Redirects::None}) {
    HttpRequest request = Request(gopher);
    request.redirects = policy;
    EXPECT_EQ(PerformTransfer(request).code, CURLE_UNSUPPORTED_PROTOCOL) << Name(policy);
  }
}

TEST_F(HttpTransfer, EveryFollowingPolicyStopsAfterTenRedirects) {
  for (Redirects policy : {Redirects::Follow, Redirects::FollowKeepHttps, Redirects::SameHost}) {
    SCOPED_TRACE(Name(policy));
    ASSERT_TRUE(sim().ClearEvents());
    // The answer redirects once, then n hops: 9 hops are ten redirects, 1000 are a chain too long.
    ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "redirect", .hops = 9}));
    HttpRequest request = Request(sim().HttpBase() + "/sim/echo");
    request.redirects = policy;
    HttpResult result = PerformTransfer(request);
    EXPECT_TRUE(result.Ok()) << result.code << " " << result.status;
    EXPECT_EQ(sim().Events("/sim/hop").size(), 9u);
    ASSERT_TRUE(sim().ClearFaults());
    ASSERT_TRUE(sim().ClearEvents());
    ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "redirect", .hops = 1000}));
    result = PerformTransfer(request);
    EXPECT_EQ(result.code, CURLE_TOO_MANY_REDIRECTS);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(sim().Events("/sim/hop").size(), 10u);
    ASSERT_TRUE(sim().ClearFaults());  // also the pass the unfinished chain left for its end
  }
}

// The cap holds the body, announced or not; kept headers do not count against it; a transfer
// that wants only the status reads no body at all.
TEST_F(HttpTransfer, TheAnswerIsCappedAndHeadersHaveRoomOfTheirOwn) {
  constexpr size_t kCap = 64 * 1024;
  const struct {
    const char* what;
    testsupport::SimFault fault;
    bool keepHeaders, statusOnly;
    int code;
    size_t bodySize;
  } cases[] = {
      {"announced, over the cap", {.mode = "huge", .size = kCap + 1}, false, false, CURLE_FILESIZE_EXCEEDED, 0},
      {"unannounced, over the cap", {.mode = "stream", .size = 4 * kCap}, false, false, CURLE_FILESIZE_EXCEEDED, 0},
      {"exactly the cap, headers kept", {.mode = "huge", .size = kCap}, true, false, CURLE_OK, kCap},
      {"unannounced, exactly the cap, headers kept", {.mode = "stream", .size = kCap}, true, false, CURLE_OK, kCap},
      {"status only, a huge body", {.mode = "huge", .size = 64u * 1024 * 1024}, false, true, CURLE_WRITE_ERROR, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim().SetFault("/sim/echo", c.fault));
    HttpRequest request = Request(sim().HttpBase() + "/sim/echo");
    request.bodyCap = kCap;
    request.keepHeaders = c.keepHeaders;
    request.statusOnly = c.statusOnly;
    const HttpResult result = PerformTransfer(request);
    EXPECT_EQ(result.code, c.code) << TransferErrorText(result.code);
    if (c.code == CURLE_OK) {
      EXPECT_EQ(result.body.size(), c.bodySize);
    }
    EXPECT_EQ(result.headers.empty(), !c.keepHeaders || c.code != CURLE_OK);
    if (c.statusOnly) {
      EXPECT_EQ(result.status, 200);
    }
    ASSERT_TRUE(sim().ClearFaults());
  }
}

TEST_F(HttpTransfer, TheStopFlagEndsATransferThatWaits) {
  ASSERT_TRUE(sim().SetFault("/sim/echo", {.mode = "delay", .delayMs = 5000}));
  std::atomic<bool> stop{true};
  HttpRequest request = Request(sim().HttpBase() + "/sim/echo");
  request.stop = &stop;
  const auto start = Clock::now();
  const HttpResult result = PerformTransfer(request);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.code, CURLE_ABORTED_BY_CALLBACK);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

// A value out of range costs one log line per load of the settings, not one per transfer, and
// another load is read again.
TEST_F(HttpTransfer, NetSettingsAreReadOncePerLoad) {
  auto complaints = [] {
    const std::string logs = Env().AllLogs();
    size_t n = 0;
    for (size_t at = logs.find("key:[net/timeout_ms]"); at != std::string::npos;
         at = logs.find("key:[net/timeout_ms]", at + 1))
      ++n;
    return n;
  };
  const size_t before = complaints();
  {
    nettest::NetSettingsScope scope("timeout_ms=5\nmax_answer_bytes=5000");
    for (int i = 0; i < 3; ++i) {
      const NetSettings s = ReadNetSettings(common::Settings::Instance());
      EXPECT_EQ(s.timeoutMs, NetSettings{}.timeoutMs);
      EXPECT_EQ(s.maxAnswerBytes, 5000);
    }
    EXPECT_EQ(complaints(), before + 1);
    // The installation's CA file and the answer's limits travel with every request made from them.
    const HttpRequest request = NetRequest("http://x/", ReadNetSettings(common::Settings::Instance()));
    EXPECT_EQ(request.bodyCap, 5000u);
    EXPECT_EQ(request.timeoutMs, NetSettings{}.timeoutMs);
    EXPECT_EQ(request.caBundle, sim().DataDir() + "tls/ca.pem");
  }
  {
    nettest::NetSettingsScope scope("timeout_ms=1500");
    EXPECT_EQ(ReadNetSettings(common::Settings::Instance()).timeoutMs, 1500);
  }
  EXPECT_EQ(complaints(), before + 1);
}

}  // namespace
}  // namespace net
