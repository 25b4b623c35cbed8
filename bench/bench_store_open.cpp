// The store step of the start: the first read of the unit's encrypted database pays the pass
// phrase's key derivation. Measured on the GUI thread's side: cold (as the step used to run) and
// after the background warm-up that now runs while the checks are on screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/Paths.h"
#include "common/Strings.h"
#include "store/COperateDb.h"
#include "store/StoreWarmUp.h"
#include "support/TestSupport.h"

namespace {


bool FirstRead(store::COperateDb& db) {
  store::DbRows rows;
  std::string error;
  return db.ExceSelectSql("SELECT count(*) FROM baseInfo", &rows, &error);
}

// Each iteration a store of its own, opened as a start opens the process's.
void BM_StoreStepCold(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<store::COperateDb> db = store::COperateDb::Open();
    if (!FirstRead(*db)) state.SkipWithError("read failed");
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreStepCold)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StoreStepAfterWarmUp(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<store::COperateDb> db;
    store::StoreWarmUp warmUp([&db]() -> store::COperateDb& {
      db = store::COperateDb::Open();
      return *db;
    });
    warmUp.Start();
    warmUp.Wait();
    state.ResumeTiming();
    if (!db || !FirstRead(*db)) state.SkipWithError("read failed");
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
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
  return 0;
}
