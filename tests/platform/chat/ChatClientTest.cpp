// The chat layer against a real prosody on loopback: login answers, the command wire form end to
// end, pings, and what a stopped or frozen server looks like to the client.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/chat/ChatClient.h"
#include "platform/chat/CommandWire.h"
#include "support/ProsodyFixture.h"
#include "support/TestSupport.h"
#include "tools/platform-sim/Proctor.h"

using namespace std::chrono_literals;

namespace {

int64_t WallMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct Recorder : chat::ChatManagerListener, chat::ConnectionListener {
  std::mutex mutex;
  std::vector<chat::MessagePtr> commands;
  std::vector<chat::MessagePtr> texts;
  std::vector<chat::Error> disconnects;
  int connects = 0;
  int pongs = 0;

  void onReceiveCmdMessages(const chat::MessageList& list) override {
    std::lock_guard<std::mutex> lock(mutex);
    commands.insert(commands.end(), list.begin(), list.end());
  }
  void onReceiveMessages(const chat::MessageList& list) override {
    std::lock_guard<std::mutex> lock(mutex);
    texts.insert(texts.end(), list.begin(), list.end());
  }
  void onConnect() override {
    std::lock_guard<std::mutex> lock(mutex);
    ++connects;
  }
  void onDisconnect(chat::ErrorPtr e) override {
    std::lock_guard<std::mutex> lock(mutex);
    disconnects.push_back(*e);
  }
  void onPong() override {
    std::lock_guard<std::mutex> lock(mutex);
    ++pongs;
  }
  // What came so far, for a wait's failure message.
  std::string Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string out = "connects " + std::to_string(connects) + ", pongs " + std::to_string(pongs) + ", disconnects:";
    for (const chat::Error& e : disconnects) out += " [" + std::to_string(e.code) + " " + e.description + "]";
    return out;
  }
  template <typename F>
  decltype(auto) With(F f) {
    std::lock_guard<std::mutex> lock(mutex);
    return f();
  }
};

class ChatClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.RegisterUser("alice", "alice-secret"));
    ASSERT_TRUE(server.RegisterUser("proctor", "proctor-secret"));
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
  }

  // The client's own log, for a wait's failure message.
  std::string Log() { return "\nchat.log:\n" + testsupport::ReadFile(data.path() + "im/chat.log"); }

  chat::ChatClientPtr MakeClient(int logLevel = 2) {
    auto configs = chat::ChatConfigs::Create(data.path() + "im", data.path() + "im", server.domain(), 0);
    configs->setLogLevel(logLevel);
    configs->port = server.port();
    configs->caFile = server.caFile();
    configs->loginTimeoutMs = 10000;
    configs->pingIntervalMs = 300;
    configs->pingTimeoutMs = 2000;
    configs->reconnectMinMs = 200;
    configs->reconnectMaxMs = 800;
    return chat::ChatClient::create(configs);
  }

  sim::ProctorOptions ProctorOptions() {
    sim::ProctorOptions o;
    o.port = server.port();
    o.domain = server.domain();
    o.user = "proctor";
    o.password = "proctor-secret";
    o.caFile = server.caFile();
    return o;
  }

  testsupport::ProsodyFixture server;
  testsupport::TempDir data;
};

TEST_F(ChatClientTest, LoginAnswersCodeAndDescription) {
  auto client = MakeClient();
  ASSERT_TRUE(client);

  chat::ErrorPtr bad = client->login("alice", "wrong");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->code, chat::Error::kAuthenticationFailed);
  EXPECT_FALSE(bad->description.empty());
  EXPECT_FALSE(client->isLoggedIn());

  chat::ErrorPtr unknown = client->login("nobody", "x");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->code, chat::Error::kAuthenticationFailed);

  chat::ErrorPtr invalid = client->login("a/b", "x");
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->code, chat::Error::kInvalidUserName);

  chat::ErrorPtr good = client->login("alice", "alice-secret");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->code, 0) << good->description;
  EXPECT_TRUE(client->isLoggedIn());
  client->logout();
  EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(ChatClientTest, UnreachableServerGivesErrno) {
  auto configs = chat::ChatConfigs::Create(data.path() + "im", data.path() + "im", server.domain(), 0);
  configs->port = server.port();
  configs->loginTimeoutMs = 10000;
  server.Stop();
  auto client = chat::ChatClient::create(configs);
  chat::ErrorPtr e = client->login("alice", "alice-secret");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, chat::Error::kServerNotReachable);
  EXPECT_NE(e->description.find("errno"), std::string::npos) << e->description;
}

TEST_F(ChatClientTest, ConfigsRejectUnusableDomain) {
  EXPECT_FALSE(chat::ChatConfigs::Create("/tmp/x", "/tmp/x", "", 0));
  EXPECT_FALSE(chat::ChatConfigs::Create("/tmp/x", "/tmp/x", "org#app", 0));
  EXPECT_FALSE(chat::ChatConfigs::Create("", "/tmp/x", "im.example", 0));
  EXPECT_TRUE(chat::ChatConfigs::Create("/tmp/x", "/tmp/x", "im.example", 0));
}

TEST_F(ChatClientTest, CommandsArriveExactlyAsSent) {
  auto client = MakeClient(0);
  Recorder rec;
  client->getChatManager().addListener(&rec);
  client->addConnectionListener(&rec);
  ASSERT_EQ(client->login("alice", "alice-secret")->code, 0);

  sim::Proctor proctor(ProctorOptions());
  std::string error;
  const int64_t before = WallMillis();
  const std::string tricky = "{\"a\":\"x<y & 'q' \\\"z\\\" ]]> 中文 &amp;\"}\n  end";
  ASSERT_TRUE(
      proctor.SendCommand("alice", "CMD_APP_ALERT", {{"alertData", tricky}, {"empty", ""}}, 1234567890123, &error))
      << error;
  chat::wire::OutgoingBody cmd{true, "A", 5, {}};
  chat::wire::OutgoingBody text{false, "hello <b>", std::nullopt, {}};
  ASSERT_TRUE(proctor.SendBodies("alice", {cmd, cmd}, &error));
  ASSERT_TRUE(proctor.SendBodies("alice", {text}, &error));
  ASSERT_TRUE(proctor.SendBodies("alice", {text, cmd}, &error));

  ASSERT_TRUE(testsupport::WaitFor(
      [&] { return rec.With([&] { return rec.commands.size() == 3 && rec.texts.size() == 1; }); }));
  rec.With([&] {
    const chat::Message& m = *rec.commands[0];
    // The sender's ts is kept as information; the message is stamped when it arrived.
    EXPECT_EQ(m.senderStamp(), 1234567890123);
    EXPECT_GE(m.timestamp(), before);
    EXPECT_LE(m.timestamp(), WallMillis());
    EXPECT_EQ(m.from(), "proctor@" + server.domain());
    ASSERT_EQ(m.bodies().size(), 1u);
    ASSERT_EQ(m.bodies()[0]->type(), chat::MessageBody::kCommand);
    EXPECT_EQ(static_cast<chat::CmdMessageBody&>(*m.bodies()[0]).action(), "CMD_APP_ALERT");
    ASSERT_TRUE(m.ext().count("alertData"));
    EXPECT_EQ(m.ext().at("alertData")->value(), tricky);
    ASSERT_TRUE(m.ext().count("empty"));
    EXPECT_EQ(m.ext().at("empty")->value(), "");
    EXPECT_EQ(rec.commands[1]->bodies().size(), 2u);
    ASSERT_EQ(rec.commands[2]->bodies().size(), 2u);
    EXPECT_EQ(rec.commands[2]->bodies()[0]->type(), chat::MessageBody::kText);
    EXPECT_EQ(static_cast<chat::TextMessageBody&>(*rec.texts[0]->bodies()[0]).text(), "hello <b>");
  });
  client->logout();
  client->getChatManager().removeListener(&rec);
  client->removeConnectionListener(&rec);

  // The most verbose log shows the stream but never the password or the authentication data.
  std::string log = testsupport::ReadFile(data.path() + "im/chat.log");
  EXPECT_NE(log.find("RECV"), std::string::npos);
  EXPECT_EQ(log.find("alice-secret"), std::string::npos);
  EXPECT_NE(log.find("[authentication data hidden]"), std::string::npos);
}

TEST_F(ChatClientTest, MessagesFromOtherDomainsAndListedSendersOnly) {
  auto configs = chat::ChatConfigs::Create(data.path() + "im", data.path() + "im", server.domain(), 0);
  configs->port = server.port();
  configs->caFile = server.caFile();
  configs->commandSenders = {"boss@" + server.domain()};
  auto client = chat::ChatClient::create(configs);
  ASSERT_TRUE(server.RegisterUser("boss", "boss-secret"));
  Recorder rec;
  client->getChatManager().addListener(&rec);
  ASSERT_EQ(client->login("alice", "alice-secret")->code, 0);
  std::string error;
  sim::Proctor proctor(ProctorOptions());
  ASSERT_TRUE(proctor.SendCommand("alice", "X", {}, std::nullopt, &error)) << error;
  auto bossOptions = ProctorOptions();
  bossOptions.user = "boss";
  bossOptions.password = "boss-secret";
  sim::Proctor boss(bossOptions);
  ASSERT_TRUE(boss.SendCommand("alice", "Y", {}, std::nullopt, &error)) << error;
  ASSERT_TRUE(testsupport::WaitFor([&] { return rec.With([&] { return rec.commands.size() == 1; }); }));
  testsupport::WaitFor([] { return false; }, 200ms);
  rec.With([&] {
    EXPECT_EQ(rec.commands.size(), 1u);
    EXPECT_EQ(static_cast<chat::CmdMessageBody&>(*rec.commands[0]->bodies()[0]).action(), "Y");
  });
  client->getChatManager().removeListener(&rec);
}

TEST_F(ChatClientTest, PongsAndFrozenServerAndRestart) {
  auto client = MakeClient(1);
  Recorder rec;
  client->getChatManager().addListener(&rec);
  client->addConnectionListener(&rec);
  ASSERT_EQ(client->login("alice", "alice-secret")->code, 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return rec.With([&] { return rec.pongs >= 2; }); }))
      << "no two pongs: " << rec.Seen() << Log();
  EXPECT_EQ(rec.With([&] { return rec.connects; }), 1);

  // A hung server: TCP stays up, only the missing pong shows it.
  server.Freeze();
  ASSERT_TRUE(testsupport::WaitFor([&] { return rec.With([&] { return rec.disconnects.size() == 1; }); }, 8s))
      << "no disconnect for the frozen server: " << rec.Seen() << Log();
  rec.With([&] {
    EXPECT_EQ(rec.disconnects[0].code, chat::Error::kServerTimeout);
    EXPECT_NE(rec.disconnects[0].description.find("ping"), std::string::npos);
  });
  server.Thaw();
  ASSERT_TRUE(testsupport::WaitFor([&] { return rec.With([&] { return rec.connects == 2; }); }, 15s))
      << "no reconnect after the thaw: " << rec.Seen() << Log();
  EXPECT_TRUE(client->isLoggedIn());

  // A stopped server: the stream end is reported, then the client comes back on its own.
  server.Stop();
  ASSERT_TRUE(testsupport::WaitFor([&] { return rec.With([&] { return rec.disconnects.size() == 2; }); }, 5s))
      << "no disconnect for the stopped server: " << rec.Seen() << Log();
  rec.With([&] {
    EXPECT_NE(rec.disconnects[1].code, 0);
    EXPECT_FALSE(rec.disconnects[1].description.empty());
  });
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  ASSERT_TRUE(testsupport::WaitFor([&] { return rec.With([&] { return rec.connects == 3; }); }, 15s))
      << "no reconnect after the restart: " << rec.Seen() << Log();
  sim::Proctor proctor(ProctorOptions());
  ASSERT_TRUE(proctor.SendCommand("alice", "CMD_EXAM_SCREEN_CAPTURE", {{"captureConfig", "{}"}}, std::nullopt, &error))
      << error;
  ASSERT_TRUE(testsupport::WaitFor([&] { return rec.With([&] { return rec.commands.size() == 1; }); }));
  client->logout();
  client->getChatManager().removeListener(&rec);
  client->removeConnectionListener(&rec);
}

TEST(CommandWireTest, DateTimes) {
  const struct {
    const char* text;
    std::optional<int64_t> millis;
  } cases[] = {
      {"1970-01-01T00:00:01Z", 1000},
      {"2002-09-10T23:08:25.5Z", 1031699305500},
      {"2002-09-10T23:08:25.123456-01:00", 1031699305123 + 3600000},
      {"2024-05-01T16:00:00+08:00", 1714550400000},
      {"yesterday", std::nullopt},
      {"2002-09-10T23:08:25", std::nullopt},
      // Short or broken time zones and fields: nothing past the text is read.
      {"2024-05-01T08:00:00+1:2", std::nullopt},
      {"24-05-01T08:-0:0-0:0", std::nullopt},
      {"2024-05-01T08:00:00+", std::nullopt},
      {"2024-05-01T08:00:00+01", std::nullopt},
      {"2024-05-01T08:00:00+01:0", std::nullopt},
      {"2024-05-01T08:00:00-01:00x", std::nullopt},
      {"2024-05-01T08:00:00.Z", std::nullopt},
      {"2024-05-01T08:00:00.", std::nullopt},
      {" 2024-05-01T08:00:00Z", std::nullopt},
      {"+024-05-01T08:00:00Z", std::nullopt},
      {"2024-13-01T08:00:00Z", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},
      {"2024-05-01T08:00:00+99:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(chat::wire::ParseXmppDateTime(c.text), c.millis) << c.text;
}

// The message time is our own server's delay stamp for an offline delivery, else the time of
// receipt; the sender's ts and anybody else's delay element never decide it.
TEST(CommandWireTest, MessageTimeComesFromTheServerNotTheSender) {
  xmpp_initialize();
  xmpp_ctx_t* ctx = xmpp_ctx_new(nullptr, nullptr);
  ASSERT_TRUE(ctx);
  const std::string cmd = "<cmd xmlns='urn:x-tavro:im:command:1' action='A' ts='5'/>";
  const std::string serverDelay = "<delay xmlns='urn:xmpp:delay' from='im.test' stamp='2024-05-01T08:00:00Z'/>";
  const int64_t received = 1800000000000, stamped = 1714550400000;
  const struct {
    const char* name;
    std::string children;
    int64_t expected;
  } cases[] = {
      {"live", cmd, received},
      {"offline", cmd + serverDelay, stamped},
      {"delay by someone else", cmd + "<delay xmlns='urn:xmpp:delay' from='x.test' stamp='2024-05-01T08:00:00Z'/>",
       received},
      {"delay without from", cmd + "<delay xmlns='urn:xmpp:delay' stamp='2024-05-01T08:00:00Z'/>", received},
      {"sender's delay, then the server's",
       cmd + "<delay xmlns='urn:xmpp:delay' from='im.test' stamp='2030-01-01T00:00:00Z'/>" + serverDelay, stamped},
      {"unreadable server stamp", cmd + "<delay xmlns='urn:xmpp:delay' from='im.test' stamp='24-05-01T08:-0:0-0:0'/>",
       received},
  };
  for (const auto& c : cases) {
    std::string xml = "<message from='p@im.test/r' to='a@im.test' id='1'>" + c.children + "</message>";
    xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(ctx, xml.c_str());
    ASSERT_TRUE(stanza) << c.name;
    EXPECT_TRUE(chat::wire::HasCommandBody(stanza)) << c.name;
    chat::MessagePtr m = chat::wire::ParseMessage(stanza, received, "im.test");
    xmpp_stanza_release(stanza);
    ASSERT_TRUE(m) << c.name;
    EXPECT_EQ(m->timestamp(), c.expected) << c.name;
    EXPECT_EQ(m->senderStamp(), 5) << c.name;
  }
  xmpp_ctx_free(ctx);
}

}  // namespace
