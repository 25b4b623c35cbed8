#include "store/UnitStore.h"

#include "store/UnitData.h"

namespace store {

bool UnitStore::LoadUnitData(UnitData* unit, std::wstring* error) {
  warmUp_.Wait();
  std::wstring notice;
  bool ok = store::LoadUnitData(&unit->unitId, &unit->unitName, &unit->token, &unit->thirdLogin, error, &notice);
  if (!notice.empty() && showNotice_) showNotice_(notice);
  return ok;
}

}  // namespace store
