#pragma once
// The local store as the coordinator asks for it (UnitStoreService): the unit's data, read after
// the background open the start began. GUI thread.
#include <functional>
#include <string>

#include "store/StoreWarmUp.h"
#include "store/UnitStoreService.h"

namespace store {

class UnitStore final : public UnitStoreService {
 public:
  // warmUp outlives this object; showNotice shows the store's notice to the candidate (a unit
  // file that was repaired, ...), when there is one.
  UnitStore(StoreWarmUp& warmUp, std::function<void(const std::wstring&)> showNotice)
      : warmUp_(warmUp), showNotice_(std::move(showNotice)) {}

  bool LoadUnitData(UnitData* unit, std::wstring* error) override;
  void PrepareUnitData() override { warmUp_.Start(); }

 private:
  StoreWarmUp& warmUp_;
  std::function<void(const std::wstring&)> showNotice_;
};

}  // namespace store
