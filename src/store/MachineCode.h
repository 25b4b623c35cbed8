#pragma once
// The machine identity: the number libHwStamp.so (beside the executable) derives from the disk
// serial, as its MD5 digest in 32 lower-case hexadecimal digits. Any thread; the disk probe runs
// synchronously inside.
#include <string>

namespace store {

// The identity, or the empty text when the library, its export or its answer is missing; then
// *notice (when given) is the text the caller shows in a message box (caption "提示"):
// "获取函数地址失败！", "函数返回值char* 为空！" or "获取的机器码为空！". The library is loaded for the
// call and released again.
std::wstring GetMachineCode(std::wstring* notice = nullptr);

}  // namespace store
