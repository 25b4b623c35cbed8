#pragma once
// The unit's database as this account uses it: a private copy of the delivered file. The
// delivered UserExamInfo.db beside the program is never opened by SQLite (the program folder is
// read-only for a candidate, and SQLite needs room beside a database for its journal): every
// account reads and writes its own copy, 0600 in its 0700 application-data folder, with SQLite's
// journal beside it.
//
// The copy is made on first use and again whenever the delivered file changes. Change is told by
// content: the MD5 digest and size of the delivered bytes at the time of the copy are kept in
// "<copy>.source"; a start whose delivered file gives another digest (or that finds no copy or no
// record) copies again. Content, not time stamps: a file copied in with its old time (cp -p, an
// archive) or two deliveries within one second are still seen. The machine identity this
// account's copy stored is lost with a new delivery and written again at the same start (it is
// the same machine).
#include <string>

namespace store {

// Makes copy current with delivered (see above); any thread, one caller at a time per copy.
// False with *error when the delivered file cannot be read or the copy cannot be written; the
// copy is then left as it was (an earlier copy stays usable only while its record matches).
bool RefreshDatabaseCopy(const std::wstring& delivered, const std::wstring& copy, std::string* error);

}  // namespace store
