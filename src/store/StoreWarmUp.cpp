#include "store/StoreWarmUp.h"

#include "common/Paths.h"
#include "store/COperateDb.h"

namespace store {

std::function<COperateDb&()> StoreWarmUp::DefaultStore() { return COperateDb::Instance; }

StoreWarmUp::~StoreWarmUp() { Wait(); }

void StoreWarmUp::Start() {
  if (started_) return;
  started_ = true;
  // The missing-file case is the load's to report, at its step.
  if (!common::FileExists(COperateDb::DatabasePath())) return;
  running_ = std::async(std::launch::async, [store = store_] {
    DbRows rows;
    std::string error;
    return store().ExceSelectSql("SELECT count(*) FROM sqlite_master", &rows, &error);
  });
}

void StoreWarmUp::Wait() {
  if (running_.valid()) warmed_ = running_.get();
}

}  // namespace store
