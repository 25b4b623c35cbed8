// What the IM channel hands the client: a whole <message/> stanza as the server delivers it
// (command bodies, attributes, delay stamps) and the XEP-0082 delay stamp on its own.
#include <strophe.h>

#include <string>

#include "FuzzTarget.h"
#include "platform/chat/CommandWire.h"

namespace {

xmpp_ctx_t* Context() {
  static xmpp_ctx_t* ctx = [] {
    xmpp_initialize();
    return xmpp_ctx_new(nullptr, nullptr);
  }();
  return ctx;
}

}  // namespace

TAVRO_FUZZ_TARGET(xmpp_message) {
  if (input.find('\0') != std::string::npos) return;  // libstrophe parses C strings
  xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(Context(), input.c_str());
  if (!stanza) return;
  chat::wire::HasCommandBody(stanza);
  chat::MessagePtr m = chat::wire::ParseMessage(stanza, 1700000000000, "im.tavro.test");
  if (m) {
    // Touch everything a listener reads.
    size_t n = m->from().size() + m->ext().size();
    for (const auto& [k, v] : m->ext()) n += k.size() + (v ? v->value().size() : 0);
    (void)n;
  }
  xmpp_stanza_release(stanza);
}

TAVRO_FUZZ_TARGET(delay_stamp) { chat::wire::ParseXmppDateTime(input); }
