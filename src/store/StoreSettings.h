#pragma once
// Where the local database lives and which setting holds its pass phrase; shared by the store and
// the make-unit-db tool that writes the delivered file.
namespace store {

inline constexpr const wchar_t* kDatabaseFileName = L"UserExamInfo.db";
inline constexpr const wchar_t* kPassPhraseSection = L"store";
inline constexpr const wchar_t* kPassPhraseKey = L"pass_phrase";
// Must match the delivered database.
inline constexpr const char* kDefaultPassPhrase = "quodvexbilant";

}  // namespace store
