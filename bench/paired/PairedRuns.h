#pragma once
// Paired runs for the benchmark table (scripts/bench.sh): the client's step and its reference are
// measured alternately (the order swapped every round), so a busy machine slows both alike, and
// each figure is the median of its rounds. A program prints one line per measure:
//   ROW<TAB>measure<TAB>client<TAB>reference<TAB>unit<TAB>goal<TAB>how
// (reference "-" when there is none; goal = goals joined by ";", each the largest client/reference
// ratio ("1.3") or the largest figure ("abs:5"; a figure without reference always), "-" for none).
// bench.sh reads these lines into the table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double MillisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Rounds from BENCH_ROUNDS (default fallback otherwise).
inline int Rounds(int fallback) {
  const char* v = std::getenv("BENCH_ROUNDS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

struct Paired {
  std::vector<double> client, reference;
  bool failed = false;
  std::string error;
};

// Each step returns its figure, or a negative value when it failed (the run is then abandoned).
inline Paired RunPaired(int rounds, const std::function<double()>& client, const std::function<double()>& reference) {
  Paired p;
  for (int i = 0; i < rounds && !p.failed; ++i) {
    for (int k = 0; k < 2 && !p.failed; ++k) {
      const bool clientTurn = (i + k) % 2 == 0;
      const double v = clientTurn ? client() : reference();
      if (v < 0) {
        p.failed = true;
        p.error = std::string(clientTurn ? "client" : "reference") + " run " + std::to_string(i + 1) + " failed";
      } else {
        (clientTurn ? p.client : p.reference).push_back(v);
      }
    }
  }
  return p;
}

inline std::string Figure(double v) {
  char text[32];
  std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
  return text;
}

inline void PrintRow(const std::string& measure, double client, double reference, const std::string& unit,
                     const std::string& goal, const std::string& how) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", measure.c_str(), Figure(client).c_str(),
              reference < 0 ? "-" : Figure(reference).c_str(), unit.c_str(), goal.c_str(), how.c_str());
  std::fflush(stdout);
}

inline void PrintPaired(const std::string& measure, const Paired& p, const std::string& unit, const std::string& goal,
                        const std::string& how) {
  if (p.failed) {
    std::printf("FAIL\t%s\t%s\n", measure.c_str(), p.error.c_str());
    std::fflush(stdout);
    return;
  }
  PrintRow(measure, Median(p.client), Median(p.reference), unit, goal,
           how + " (median of " + std::to_string(p.client.size()) + " paired runs)");
}

}  // namespace bench
