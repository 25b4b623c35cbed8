// The server-answer parsers (one small answer of each convention, and a large one) and the digest
// and protected-value path that every input-method check and every request signature runs.
#include <benchmark/benchmark.h>

#include <string>

#include "common/JsonMembers.h"
#include "common/Md5.h"
#include "common/ProtectedValue.h"
#include "net/ResponseParsers.h"
#include "ProtectedValueEncoder.h"

namespace {

const std::string kLoginAnswer =
    R"({"result":true,"msg":"ok","data":{"userId":"u-1001","userName":"张三","token":"t0k3n","phone":"13800000001",)"
    R"("examId":"e-1","imUser":"student1","imPassword":"secret"}})";
const std::string kQrState = R"({"status":true,"type":2,"mes":"已扫码","data":{"userName":"张三","uid":"u-1"}})";

std::string LargeAnswer(int items) {
  std::string json = R"({"status":true,"mes":"ok","list":[)";
  for (int i = 0; i < items; ++i) {
    if (i) json += ',';
    json += R"({"id":)" + std::to_string(i) + R"(,"name":"考生)" + std::to_string(i) + R"(","score":98.5,"ok":true})";
  }
  return json + "]}";
}

void BM_ParseLoginResult(benchmark::State& state) {
  {
    net::LoginUserRecord user;
    std::wstring error;
    if (!net::ParseLoginResult(kLoginAnswer, user, error)) state.SkipWithError("the sample answer does not parse");
  }
  for (auto _ : state) {
    net::LoginUserRecord user;
    std::wstring error;
    benchmark::DoNotOptimize(net::ParseLoginResult(kLoginAnswer, user, error));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLoginAnswer.size()));
}
BENCHMARK(BM_ParseLoginResult);

void BM_ParseQRCodeState(benchmark::State& state) {
  {
    net::QRCodeState qr;
    std::wstring error;
    if (!net::ParseQRCodeState(kQrState, qr, error)) state.SkipWithError("the sample answer does not parse");
  }
  for (auto _ : state) {
    net::QRCodeState qr;
    std::wstring error;
    benchmark::DoNotOptimize(net::ParseQRCodeState(kQrState, qr, error));
  }
}
BENCHMARK(BM_ParseQRCodeState);

void BM_ParseStatusMesLarge(benchmark::State& state) {
  const std::string json = LargeAnswer(static_cast<int>(state.range(0)));
  {
    rapidjson::Document doc;
    bool ok = false;
    std::wstring message;
    if (!common::ParseStatusMes(json, doc, ok, message) || !ok) state.SkipWithError("the sample answer does not parse");
  }
  for (auto _ : state) {
    rapidjson::Document doc;
    bool ok = false;
    std::wstring message;
    benchmark::DoNotOptimize(common::ParseStatusMes(json, doc, ok, message));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_ParseStatusMesLarge)->Arg(10)->Arg(1000);

void BM_Md5Hex(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(common::Md5Hex(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5Hex)->Arg(64)->Arg(64 << 10);

void BM_DecodeProtectedValue(benchmark::State& state) {
  const common::ProtectionKeys keys = common::ProtectionKeys::Defaults();
  std::string value;
  if (!tools::EncodeProtectedValue("搜狗拼音输入法", keys, "Ab3x", std::string(16, '\x11'), &value)) {
    state.SkipWithError("cannot encode the sample value");
    return;
  }
  for (auto _ : state) {
    std::string plain = common::DecodeProtectedValue(value, keys);
    if (plain.empty()) {
      state.SkipWithError("the sample value did not decode");
      break;
    }
    benchmark::DoNotOptimize(plain);
  }
}
BENCHMARK(BM_DecodeProtectedValue);

}  // namespace

BENCHMARK_MAIN();
