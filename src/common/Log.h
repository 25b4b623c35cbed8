#pragma once
// The per-day module log: GetLogDir() + "YYYYMMDD_" + logName (the program folder's log/ only where
// it is this account's, else the account's XDG state folder: Paths.h). Each entry is CR LF, the
// header "时间:HH:MM:SS\r\n" in the locale's narrow encoding, then the text byte for byte. No lock,
// no rotation; an unopenable file drops the entry. Any thread.
#include <string>

namespace common {

// A null logName writes nothing and creates no folder. Password values are removed from the text
// (RemovePasswords) before it is written.
void WriteLog(const wchar_t* logName, const std::string& text);
inline void WriteLog(const std::wstring& logName, const std::string& text) { WriteLog(logName.c_str(), text); }

// Today's file for logName (what WriteLog appends to now).
std::wstring LogFilePath(const std::wstring& logName);

// Removes the value of every "pwd", "_token" and "enc" query parameter ("pwd=secret&x" ->
// "pwd=&x") and of every "password", "_token", "qrenc" and "enc" JSON member ("password":"x" ->
// "password":"") from text. Every logger and every
// debugger echo of a URL or a server answer goes through it.
std::string RemovePasswords(const std::string& text);

}  // namespace common
