#pragma once
// Process services of the operating system (POSIX, /proc). Every function may be called from any
// thread and reports failure by its result; none throws.
#include <string>
#include <vector>

namespace os {

// One write of text to stderr (the debugger output of this platform); never a file.
// The debugger output of this platform: one write to stderr, only while it is switched on (the
// program switches it on with its debug switch output_level; off by default, so a normal run and
// the tools say nothing there). Any thread.
void DebugOutput(const std::string& text);
void SetDebugOutput(bool on);
bool DebugOutputOn();

// Full path of the running executable (/proc/self/exe); empty on failure.
std::string ModulePath();

// Environment. GetEnv gives the empty text for an unset variable.
std::string GetEnv(const std::string& name);
bool SetEnv(const std::string& name, const std::string& value);

// Sleeps without processing any messages.
void Sleep(unsigned milliseconds);

// Starts program with argv (argv[0] is the program's path) through posix_spawn, never through a
// shell. Returns the child's pid, or -1 with errorText set.
int Spawn(const std::string& program, const std::vector<std::string>& args, std::string* errorText);

// Opens a document with the desktop (xdg-open), never an executable or script.
bool OpenWithDesktop(const std::string& path);

}  // namespace os
