#pragma once
// What the program answers before anything starts (no Qt, no engine, no file written): --help and
// --version on stdout with status 0, and, where the desktop it needs is missing, one clear line on
// stderr with status 1 (Qt would abort the process otherwise). Other arguments go on to Qt as they
// always did (its own -platform and the like; nothing of ours reads them, the crash sender's
// "/restart" included). Texts in Chinese when the locale's messages are Chinese, else English,
// in the locale's encoding.
namespace app {

// Main thread, first thing after setlocale. >= 0: the process ends with that status now; -1: start.
int AnswerCommandLine(int argc, char** argv);

}  // namespace app
