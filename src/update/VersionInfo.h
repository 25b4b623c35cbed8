#pragma once
// The version service's answer and the version comparison. Stateless; any thread; never throw.
#include <string>

#include "update/UpdateRecord.h"

namespace update {

// Reads a version-info answer ({"result":1,"mes":..,"msg":{"apkInfo":{..}}}) into record. False
// with error set when the answer is empty, not JSON, a null document, not a success ("result" is
// not the number 1: the error is the server's "mes"), or lacks the "msg" / "apkInfo" objects.
// Members of "apkInfo" that are missing or of another type keep record's current values; numbers
// are read as 32-bit integers (fractions cut, values outside the range give 0).
bool ParseVersionInfo(const std::string& answer, UpdateRecord& record, std::wstring& error);

// 1 when the server's version is newer than the installed one, -1 when older, 0 when equal.
// Up to four dot-separated parts are compared as numbers (leading digits, 0 without any); a
// version with fewer parts repeats its last part. An empty installed version is always older.
int CompareVersions(const std::wstring& serverVersion, const std::wstring& installedVersion);

}  // namespace update
