#pragma once
// Process-wide switches read from debug_level.ini at start (application object). Atomic so that
// worker and IM threads may read them at any time.
#include <atomic>
#include <string>

namespace common {

// easemob_level non-zero: the IM layer logs at its most verbose level.
extern std::atomic<bool> g_imVerboseLog;
// output_level non-zero: diagnostic text is echoed to the debugger output.
extern std::atomic<bool> g_debugOutputEcho;

// Echoes text to the debugger output when g_debugOutputEcho is set (passwords removed).
void DebugEcho(const std::string& text);

// Sets both switches from file ([DEBUG_LEVEL] easemob_level, output_level: non-zero is on); a
// missing file is written with both at 0 (and both switches off).
void ReadDebugSwitches(const std::wstring& file);

}  // namespace common
