// libFuzzer entry for what the IM channel hands the client: a whole <message/> stanza as the
// server delivers it (command bodies, attributes, delay stamps) and the XEP-0082 delay stamp on
// its own. FUZZ_TARGET (environment) picks one.
#include <strophe.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/chat/CommandWire.h"

namespace {

enum Target { kXmppMessage, kDelayStamp, kCount };

int SelectedTarget() {
  static const char* names[kCount] = {"xmpp_message", "delay_stamp"};
  static int selected = [] {
    const char* env = std::getenv("FUZZ_TARGET");
    for (int i = 0; env && i < kCount; ++i)
      if (std::strcmp(env, names[i]) == 0) return i;
    std::abort();  // an unknown target is a set-up error, not a finding
  }();
  return selected;
}

xmpp_ctx_t* Context() {
  static xmpp_ctx_t* ctx = [] {
    xmpp_initialize();
    return xmpp_ctx_new(nullptr, nullptr);
  }();
  return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  switch (SelectedTarget()) {
    case kXmppMessage: {
      if (input.find('\0') != std::string::npos) return 0;  // libstrophe parses C strings
      xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(Context(), input.c_str());
      if (!stanza) return 0;
      chat::wire::HasCommandBody(stanza);
      chat::MessagePtr m = chat::wire::ParseMessage(stanza, 1700000000000, "im.tavro.test");
      if (m) {
        // Touch everything a listener reads.
        size_t n = m->from().size() + m->ext().size();
        for (const auto& [k, v] : m->ext()) n += k.size() + (v ? v->value().size() : 0);
        (void)n;
      }
      xmpp_stanza_release(stanza);
      break;
    }
    case kDelayStamp:
      chat::wire::ParseXmppDateTime(input);
      break;
    default:
      break;
  }
  return 0;
}
