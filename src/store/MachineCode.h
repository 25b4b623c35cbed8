#pragma once
// The machine identity: the number libHwStamp.so (beside the executable) derives from the disk
// serial, as its MD5 digest in 32 lower-case hexadecimal digits. GUI thread (it may show a
// message box); the disk probe runs synchronously inside.
#include <string>

namespace store {

// The identity, or the empty text after a message box when the library, its export or its
// answer is missing. The library is loaded for the call and released again.
std::wstring GetMachineCode();

}  // namespace store
