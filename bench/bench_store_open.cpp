// The store step of the start: the first read of the unit's encrypted database pays the pass
// phrase's key derivation. Measured on the GUI thread's side: cold (as the step used to run) and
// after the background warm-up that now runs while the checks are on screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "common/Paths.h"
#include "common/Strings.h"
#include "store/COperateDb.h"
#include "store/StoreWarmUp.h"
#include "support/TestSupport.h"

namespace {


bool FirstRead() {
  store::DbRows rows;
  std::string error;
  return store::COperateDb::Instance().ExceSelectSql("SELECT count(*) FROM baseInfo", &rows, &error);
}

void BM_StoreStepCold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    store::COperateDb::ResetInstanceForTesting();
    state.ResumeTiming();
    if (!FirstRead()) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_StoreStepCold)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StoreStepAfterWarmUp(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    store::COperateDb::ResetInstanceForTesting();
    store::StoreWarmUp warmUp;
    warmUp.Start();
    warmUp.Wait();
    state.ResumeTiming();
    if (!FirstRead()) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_StoreStepAfterWarmUp)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  testsupport::TempDir dir;
  common::SetExeDirForTesting(common::Utf8ToWide(dir.path()));
  std::string command = "'" + testsupport::BinDir() + "make-unit-db' --db '" + dir.File("UserExamInfo.db") +
                        "' --unit-id 1 --unit-name bench --token t --third 0 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  store::COperateDb::ResetInstanceForTesting();
  return 0;
}
