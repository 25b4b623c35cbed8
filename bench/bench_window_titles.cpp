// The task-manager watch's look-up of top-level windows by title, every 500 ms for a whole exam:
// the tree walk it used to make (atoms interned, the tree queried and every title read on each
// call, one round trip at a time) against the index that follows X events. On a private Xvfb with
// 40 titled top-level windows of another client.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop/TopLevelTitles.h"
#include "platform/desktop/XConnection.h"
#include "support/XvfbFixture.h"

namespace {

xcb_atom_t InternEachTime(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

std::string Text(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
  std::string t;
  if (r && r->format == 8)
    t.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  return t;
}

// The walk as the watch made it before the index.
int WalkTheTree(desktop::XConnection& x, const std::vector<std::string>& titles) {
  xcb_connection_t* c = x.conn();
  std::vector<uint32_t> windows = x.GetCardinals(x.root(), InternEachTime(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  for (xcb_window_t child : x.Children(x.root())) {
    windows.push_back(child);
    for (xcb_window_t grandChild : x.Children(child)) windows.push_back(grandChild);
  }
  int found = 0;
  for (xcb_window_t w : windows) {
    std::string title = Text(c, w, InternEachTime(c, "_NET_WM_NAME"));
    if (title.empty()) title = Text(c, w, XCB_ATOM_WM_NAME);
    for (const auto& t : titles) found += title == t;
  }
  return found;
}

const std::vector<std::string> kTitles = {"任务管理器", "System Monitor"};

void BM_LookUpByWalkingTheTree(benchmark::State& state) {
  auto x = desktop::XConnection::Open();
  if (!x) return state.SkipWithError("no X display");
  for (auto _ : state) benchmark::DoNotOptimize(WalkTheTree(*x, kTitles));
}
BENCHMARK(BM_LookUpByWalkingTheTree)->Unit(benchmark::kMicrosecond);

void BM_LookUpFromTheEventIndex(benchmark::State& state) {
  desktop::TopLevelTitles index;
  index.Find(kTitles);
  const long before = index.roundTrips();
  for (auto _ : state) benchmark::DoNotOptimize(index.Find(kTitles));
  state.counters["round_trips_per_lookup"] =
      static_cast<double>(index.roundTrips() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LookUpFromTheEventIndex)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  testsupport::XvfbFixture server;
  if (!server.ok()) return 1;
  auto other = desktop::XConnection::Open();  // the other program's windows
  if (!other) return 1;
  xcb_connection_t* c = other->conn();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  for (int i = 0; i < 40; ++i) {
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10 * i, 10, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    std::string title = "窗口 " + std::to_string(i);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_map_window(c, w);
  }
  other->Sync();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
