#pragma once
// The start's read of the local store: machine identity into the database the first time, then
// the unit data. GUI thread.
#include <functional>
#include <string>

namespace store {

class COperateDb;

// On failure *error is the text shown to the candidate: "缺失数据库文件！" (no database file; the
// disk library is not touched), "获取系统信息出错！" (no machine identity), "访问数据库失败！" (the
// identity cannot be read or stored, e.g. a wrong pass phrase), "获取初始化数据错误！" (no single
// baseInfo row). A stored identity is never overwritten. *notice (when given) is the machine
// identity's message-box text (GetMachineCode), to be shown before the error; empty otherwise.
bool LoadUnitData(std::wstring* unitId, std::wstring* unitName, std::wstring* token, bool* thirdLogin,
                  std::wstring* error, std::wstring* notice = nullptr);
// The same on the store db gives, asked for only once the file and the identity are there (the
// one above: the process's store).
bool LoadUnitData(const std::function<COperateDb&()>& db, std::wstring* unitId, std::wstring* unitName,
                  std::wstring* token, bool* thirdLogin, std::wstring* error, std::wstring* notice);

}  // namespace store
