// The simulator's proctor console (POST /sim/proctor/send) and the proctor-send tool, each
// sending through a real prosody to a candidate logged in with the chat layer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <mutex>

#include "common/Time.h"
#include "platform/chat/ChatClient.h"
#include "platform/os/Os.h"
#include "support/ProsodyFixture.h"
#include "support/SimFixture.h"
#include "support/TestSupport.h"

namespace {

struct Inbox : chat::ChatManagerListener {
  std::mutex mutex;
  std::vector<chat::MessagePtr> commands;
  void onReceiveCmdMessages(const chat::MessageList& list) override {
    std::lock_guard<std::mutex> lock(mutex);
    commands.insert(commands.end(), list.begin(), list.end());
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return commands.size();
  }
  chat::MessagePtr At(size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    return commands.at(i);
  }
};

std::string ActionOf(const chat::Message& m) {
  return m.bodies().size() == 1 && m.bodies()[0]->type() == chat::MessageBody::kCommand
             ? static_cast<const chat::CmdMessageBody&>(*m.bodies()[0]).action()
             : "";
}

std::string Attr(const chat::Message& m, const std::string& name) {
  auto it = m.ext().find(name);
  return it == m.ext().end() ? "<absent>" : it->second->value();
}

class ProctorConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.RegisterUser("cand", "cand-secret"));
    ASSERT_TRUE(server.RegisterUser("proctor", "proctor-secret"));
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    auto configs = chat::ChatConfigs::Create(data.path() + "im", data.path() + "im", server.domain(), 0);
    configs->port = server.port();
    configs->caFile = server.caFile();
    client = chat::ChatClient::create(configs);
    ASSERT_TRUE(client);
    client->getChatManager().addListener(&inbox);
    ASSERT_EQ(client->login("cand", "cand-secret")->code, 0);
  }
  void TearDown() override {
    if (client) {
      client->getChatManager().removeListener(&inbox);
      client->logout();
    }
  }

  // Points a running simulator's console at the test server (the password never on a command line).
  void Configure(testsupport::SimFixture& sim, int port) {
    ASSERT_TRUE(sim.Configure("im.host", "127.0.0.1"));
    ASSERT_TRUE(sim.Configure("im.port", std::to_string(port)));
    ASSERT_TRUE(sim.Configure("im.domain", server.domain()));
    ASSERT_TRUE(sim.Configure("im.proctor_user", "proctor"));
    ASSERT_TRUE(sim.Configure("im.proctor_password", "proctor-secret"));
    ASSERT_TRUE(sim.Configure("im.ca_file", server.caFile()));
  }

  testsupport::ProsodyFixture server;
  testsupport::TempDir data;
  chat::ChatClientPtr client;
  Inbox inbox;
};

TEST_F(ProctorConsoleTest, SendEndpointDeliversCommandsAndRejectsBadRequests) {
  testsupport::SimFixture sim;
  ASSERT_TRUE(sim.Running()) << sim.Error();
  Configure(sim, server.port());

  const std::string tricky = "{\"t\":\"<a> & \\\"q\\\" '中文'\"}";
  const std::string body =
      "{\"to\":\"cand\",\"action\":\"CMD_APP_ALERT\",\"ts\":1700000000123,"
      "\"attributes\":{\"alertData\":\"" +
      testsupport::JsonEscape(tricky) + "\"}}";
  int status = 0;
  std::string answer = sim.Post("/sim/proctor/send", body, &status);
  EXPECT_EQ(status, 200) << answer;
  EXPECT_EQ(answer, "{\"ok\":true}");
  // Without "ts" the console stamps the current time.
  int64_t before = common::NowMillis();
  answer = sim.Post("/sim/proctor/send",
                    "{\"to\":\"cand@" + server.domain() +
                        "\",\"action\":\"CMD_EXAM_SCREEN_CAPTURE\","
                        "\"attributes\":{\"captureConfig\":\"{}\"}}",
                    &status);
  EXPECT_EQ(status, 200) << answer;
  ASSERT_TRUE(testsupport::WaitFor([&] { return inbox.Count() == 2; }));
  chat::MessagePtr alert = inbox.At(0);
  EXPECT_EQ(ActionOf(*alert), "CMD_APP_ALERT");
  EXPECT_EQ(Attr(*alert, "alertData"), tricky);
  EXPECT_EQ(alert->senderStamp(), 1700000000123);
  EXPECT_EQ(alert->from(), "proctor@" + server.domain());
  chat::MessagePtr capture = inbox.At(1);
  EXPECT_EQ(ActionOf(*capture), "CMD_EXAM_SCREEN_CAPTURE");
  EXPECT_EQ(Attr(*capture, "captureConfig"), "{}");
  ASSERT_TRUE(capture->senderStamp());
  EXPECT_GE(*capture->senderStamp(), before);

  const char* bad[] = {
      "",
      "not json",
      "[1]",
      "{\"action\":\"CMD_APP_ALERT\"}",
      "{\"to\":\"cand\"}",
      "{\"to\":\"\",\"action\":\"CMD_APP_ALERT\"}",
      "{\"to\":\"cand\",\"action\":\"\"}",
      "{\"to\":7,\"action\":\"CMD_APP_ALERT\"}",
      "{\"to\":\"cand\",\"action\":\"A\",\"attributes\":[\"x\"]}",
      "{\"to\":\"cand\",\"action\":\"A\",\"attributes\":{\"n\":1}}",
      "{\"to\":\"cand\",\"action\":\"A\",\"ts\":\"123\"}",
      "{\"to\":\"cand\",\"action\":\"A\",\"ts\":1.5}",
  };
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    answer = sim.Post("/sim/proctor/send", b, &status);
    EXPECT_EQ(status, 400);
    EXPECT_NE(answer.find("\"ok\":false"), std::string::npos) << answer;
  }

  // No IM server where the console is pointed: 502 with the reason, nothing delivered.
  server.Stop();
  answer = sim.Post("/sim/proctor/send", "{\"to\":\"cand\",\"action\":\"CMD_APP_ALERT\"}", &status);
  EXPECT_EQ(status, 502) << answer;
  EXPECT_NE(answer.find("\"ok\":false,\"error\":\""), std::string::npos) << answer;
  EXPECT_EQ(answer.find("proctor-secret"), std::string::npos);
  EXPECT_EQ(inbox.Count(), 2u);
}

int RunTool(const std::vector<std::string>& args) {
  std::string error;
  int pid = os::Spawn(args[0], args, &error);
  if (pid <= 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProctorConsoleTest, CommandLineToolSendsOneCommand) {
  const std::string tool = testsupport::BinDir() + "proctor-send";
  const std::string passwordFile = data.File("pw.txt");
  testsupport::WriteFile(passwordFile, "proctor-secret\n");
  const std::vector<std::string> base = {tool,       "--port",        std::to_string(server.port()),
                                         "--domain", server.domain(), "--user",
                                         "proctor",  "--ca-file",     server.caFile(),
                                         "--to",     "cand"};

  std::vector<std::string> alert = base;
  for (const char* a : {"--password-file", passwordFile.c_str(), "--ts", "42", "--alert", "{\"x\":\"&<中>\"}"})
    alert.push_back(a);
  EXPECT_EQ(RunTool(alert), 0);
  std::vector<std::string> custom = base;
  for (const char* a :
       {"--password-file", passwordFile.c_str(), "--action", "CUSTOM", "--attr", "k=v=w", "--attr", "e="})
    custom.push_back(a);
  EXPECT_EQ(RunTool(custom), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return inbox.Count() == 2; }));
  EXPECT_EQ(ActionOf(*inbox.At(0)), "CMD_APP_ALERT");
  EXPECT_EQ(Attr(*inbox.At(0), "alertData"), "{\"x\":\"&<中>\"}");
  EXPECT_EQ(inbox.At(0)->senderStamp(), 42);
  EXPECT_EQ(ActionOf(*inbox.At(1)), "CUSTOM");
  EXPECT_EQ(Attr(*inbox.At(1), "k"), "v=w");
  EXPECT_EQ(Attr(*inbox.At(1), "e"), "");

  // Usage errors (no password, no action, an attribute without a name) and a refused login.
  std::vector<std::string> noPassword = base;
  noPassword.push_back("--capture");
  noPassword.push_back("{}");
  EXPECT_EQ(RunTool(noPassword), 2);
  std::vector<std::string> noAction = base;
  noAction.push_back("--password-file");
  noAction.push_back(passwordFile);
  EXPECT_EQ(RunTool(noAction), 2);
  std::vector<std::string> noName = noAction;
  noName.push_back("--attr");
  noName.push_back("=v");
  EXPECT_EQ(RunTool(noName), 2);
  testsupport::WriteFile(passwordFile, "wrong\n");
  std::vector<std::string> refused = noAction;
  refused.push_back("--capture");
  refused.push_back("{}");
  EXPECT_EQ(RunTool(refused), 1);
  EXPECT_EQ(inbox.Count(), 2u);
}

}  // namespace

namespace {

// The tool with stdin from a file and stdout into one; its exit code.
int RunToolWithIo(std::vector<std::string> args, const std::string& in, const std::string& out) {
  args.insert(args.begin(), {"/bin/sh", "-c", "in=$1 out=$2; shift 2; exec \"$@\" <\"$in\" >\"$out\"", "sh", in, out});
  return RunTool(args);
}

TEST_F(ProctorConsoleTest, ToolSendsACommandFileAndPrintsWhatTheServerAnswered) {
  const std::string tool = testsupport::BinDir() + "proctor-send";
  const std::string passwordFile = data.File("pw.txt");
  testsupport::WriteFile(passwordFile, "proctor-secret\n");
  auto args = [&](const std::string& to, const std::string& file) {
    return std::vector<std::string>{tool,
                                    "--port",
                                    std::to_string(server.port()),
                                    "--domain",
                                    server.domain(),
                                    "--user",
                                    "proctor",
                                    "--ca-file",
                                    server.caFile(),
                                    "--password-file",
                                    passwordFile,
                                    "--to",
                                    to,
                                    "--command-file",
                                    file};
  };
  const std::string command = data.File("command.json"), out = data.File("out.txt");
  testsupport::WriteFile(
      command,
      R"({"action":"CMD_APP_ALERT","attributes":{"alertData":{"alert":{"title":"提醒","msg":"<坐正> & 看屏幕","okTitle":"好"},"data":{"id":7}},"note":"plain"}})");

  // From standard input; an object value goes as its JSON text, a string as it is.
  EXPECT_EQ(RunToolWithIo(args("cand", "-"), command, out), 0);
  EXPECT_EQ(testsupport::ReadFile(out), "accepted\n");
  ASSERT_TRUE(testsupport::WaitFor([&] { return inbox.Count() == 1; }));
  EXPECT_EQ(ActionOf(*inbox.At(0)), "CMD_APP_ALERT");
  EXPECT_EQ(Attr(*inbox.At(0), "alertData"),
            R"({"alert":{"title":"提醒","msg":"<坐正> & 看屏幕","okTitle":"好"},"data":{"id":7}})");
  EXPECT_EQ(Attr(*inbox.At(0), "note"), "plain");

  // An account the server does not have: the server's bounce is printed, the status says so.
  EXPECT_EQ(RunToolWithIo(args("nobody", command), "/dev/null", out), 1);
  EXPECT_NE(testsupport::ReadFile(out).find("service-unavailable"), std::string::npos) << testsupport::ReadFile(out);

  // Command files that are no command: a usage error, nothing sent.
  const struct {
    const char* text;
  } bad[] = {{"not json"},
             {"[1]"},
             {R"({"attributes":{}})"},
             {R"({"action":""})"},
             {R"({"action":"CMD_APP_ALERT","attributes":["x"]})"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    testsupport::WriteFile(command, b.text);
    EXPECT_EQ(RunToolWithIo(args("cand", command), "/dev/null", out), 2);
  }
  EXPECT_EQ(RunToolWithIo(args("cand", data.File("missing.json")), "/dev/null", out), 2);
  EXPECT_EQ(inbox.Count(), 1u);
  std::remove(passwordFile.c_str());  // the run's folders are searched for secrets afterwards
}

}  // namespace
