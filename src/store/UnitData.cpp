#include "store/UnitData.h"

#include "common/DebugSwitches.h"
#include "common/Paths.h"
#include "common/Strings.h"
#include "store/COperateDb.h"
#include "store/MachineCode.h"

namespace store {

bool LoadUnitData(std::wstring* unitId, std::wstring* unitName, std::wstring* token, bool* thirdLogin,
                  std::wstring* error, std::wstring* notice) {
  return LoadUnitData(COperateDb::Instance, unitId, unitName, token, thirdLogin, error, notice);
}

bool LoadUnitData(const std::function<COperateDb&()>& store, std::wstring* unitId, std::wstring* unitName,
                  std::wstring* token, bool* thirdLogin, std::wstring* error, std::wstring* notice) {
  error->clear();
  if (notice) notice->clear();
  if (!common::FileExists(COperateDb::DatabasePath())) {
    *error = L"缺失数据库文件！";
    return false;
  }
  std::wstring machineCode = GetMachineCode(notice);
  if (machineCode.empty()) {
    *error = L"获取系统信息出错！";
    return false;
  }
  COperateDb& db = store();
  std::wstring stored;
  if (!db.GetMachineAddress(&stored)) {
    *error = L"访问数据库失败！";
    return false;
  }
  // Only the first start on a machine writes the identity; a stored one is kept as it is.
  if (stored.empty() && !db.UpdateMachineAddress(machineCode)) {
    *error = L"访问数据库失败！";
    return false;
  }
  std::string baseInfoError;
  bool third = false;
  if (!db.GetUserBaseInfo(unitId, unitName, token, &third, &baseInfoError)) {
    *error = L"获取初始化数据错误！";
    return false;
  }
  *thirdLogin = third;
  common::DebugEcho(common::FormatNarrow("m_strSchoolId:%s | strSchoolName:%s | isthird:%d",
                                         common::WideToAnsi(*unitId).c_str(), common::WideToAnsi(*unitName).c_str(),
                                         third ? 1 : 0));
  return true;
}

}  // namespace store
