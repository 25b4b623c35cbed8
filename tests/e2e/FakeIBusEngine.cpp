// fake-ibus-engine NAME...: an IBus engine factory that serves the named engines (plain engines
// that commit nothing), so an end-to-end test's private IBus daemon has zh_CN input methods to
// enable, disable and make default without any real input method installed.
#include <ibus.h>

namespace {
void Quit(IBusBus*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }
}  // namespace

int main(int argc, char** argv) {
  ibus_init();
  IBusBus* bus = ibus_bus_new();
  if (!ibus_bus_is_connected(bus)) return 1;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect(bus, "disconnected", G_CALLBACK(Quit), loop);
  IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(bus));
  for (int i = 1; i < argc; ++i) ibus_factory_add_engine(factory, argv[i], IBUS_TYPE_ENGINE);
  ibus_bus_request_name(bus, "org.tavro.test.Engines", 0);
  g_main_loop_run(loop);
  return 0;
}
