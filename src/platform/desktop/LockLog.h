#pragma once
// The window lock's lines in hook.txt: each breach (another client's act against the lock) and
// each counter-measure is one line, but a client that repeats its act in a loop must not fill the
// disk. Per kind ("restack", "map", "grab-lost", ...) the first kBurst lines of an interval of
// kIntervalMs are written; the rest of that interval are counted and written as one summary line
// ("kind:[restack],suppressed:[N],seconds:[10]") when the interval ends (the next line of the kind
// or Tick, which the guard calls every second) or at Flush (the lock released).
//
// One instance for the process (the guard and the grab share the kinds' counters). GUI thread.
#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace desktop {

class LockLog {
 public:
  static constexpr int kBurst = 10;
  static constexpr int kIntervalMs = 10000;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(const std::string& line)>;

  // The process's log: hook.txt and the steady clock.
  static LockLog& Instance();
  LockLog(Sink sink, Clock clock);

  // line: the whole entry without its line end ("fun:[...],measure:[restack],..."). True when
  // written now.
  bool Write(const std::string& kind, const std::string& line);
  // Writes the summaries of the kinds whose interval is over.
  void Tick();
  // Writes every pending summary and starts each kind afresh.
  void Flush();

 private:
  struct Kind {
    std::chrono::steady_clock::time_point start;
    int written = 0;
    long suppressed = 0;
  };
  void Summarise(const std::string& kind, Kind& k);
  Sink sink_;
  Clock clock_;
  std::map<std::string, Kind> kinds_;
};

}  // namespace desktop
