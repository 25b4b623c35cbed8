#pragma once
// What the coordinator asks of the local store: the machine identity and the unit's data.
// GUI thread only.
#include <string>

struct UnitData {
  std::wstring unitId;
  std::wstring unitName;
  std::wstring token;
  bool thirdLogin = false;
};

class UnitStoreService {
 public:
  virtual ~UnitStoreService() = default;
  // True with unit filled; false with the text the candidate is shown (nothing else is changed).
  virtual bool LoadUnitData(UnitData* unit, std::wstring* error) = 0;
  // Called when the start's checks begin: may open the store in the background so that
  // LoadUnitData, at its step, does not wait for it. Decides nothing.
  virtual void PrepareUnitData() {}
};
