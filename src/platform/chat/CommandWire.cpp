#include "platform/chat/CommandWire.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace chat::wire {
namespace {

constexpr const char* kDelayNamespace = "urn:xmpp:delay";

// A child element with text content; false when memory ran out.
bool AddTextChild(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, xmpp_stanza_t* child, const std::string& text) {
  if (!text.empty()) {
    xmpp_stanza_t* t = xmpp_stanza_new(ctx);
    if (!t) {
      xmpp_stanza_release(child);
      return false;
    }
    xmpp_stanza_set_text_with_size(t, text.data(), text.size());
    xmpp_stanza_add_child(child, t);
    xmpp_stanza_release(t);
  }
  xmpp_stanza_add_child(parent, child);
  xmpp_stanza_release(child);
  return true;
}

std::string TextOf(xmpp_stanza_t* element) {
  char* text = xmpp_stanza_get_text(element);
  if (!text) return {};
  std::string out(text);
  xmpp_free(xmpp_stanza_get_context(element), text);
  return out;
}

std::optional<int64_t> ParseMillis(const char* text) {
  if (!text || !*text) return std::nullopt;
  const char* p = text;
  if (*p == '-') ++p;
  for (const char* q = p; *q; ++q)
    if (!std::isdigit(static_cast<unsigned char>(*q))) return std::nullopt;
  if (!*p || std::strlen(p) > 18) return std::nullopt;
  return std::strtoll(text, nullptr, 10);
}

}  // namespace

xmpp_stanza_t* BuildMessage(xmpp_ctx_t* ctx, const std::string& to, const std::string& id,
                            const std::vector<OutgoingBody>& bodies) {
  xmpp_stanza_t* msg = xmpp_message_new(ctx, "normal", to.c_str(), id.c_str());
  if (!msg) return nullptr;
  for (const OutgoingBody& body : bodies) {
    xmpp_stanza_t* el = xmpp_stanza_new(ctx);
    if (!el) {
      xmpp_stanza_release(msg);
      return nullptr;
    }
    if (!body.command) {
      xmpp_stanza_set_name(el, "body");
      if (!AddTextChild(ctx, msg, el, body.actionOrText)) {
        xmpp_stanza_release(msg);
        return nullptr;
      }
      continue;
    }
    xmpp_stanza_set_name(el, kCmdElement);
    xmpp_stanza_set_ns(el, kNamespace);
    xmpp_stanza_set_attribute(el, kActionAttribute, body.actionOrText.c_str());
    if (body.timestamp) {
      xmpp_stanza_set_attribute(el, kStampAttribute, std::to_string(*body.timestamp).c_str());
    }
    for (const auto& [name, value] : body.attributes) {
      xmpp_stanza_t* attr = xmpp_stanza_new(ctx);
      if (!attr) {
        xmpp_stanza_release(el);
        xmpp_stanza_release(msg);
        return nullptr;
      }
      xmpp_stanza_set_name(attr, kAttrElement);
      xmpp_stanza_set_attribute(attr, kAttrNameAttribute, name.c_str());
      if (!AddTextChild(ctx, el, attr, value)) {
        xmpp_stanza_release(el);
        xmpp_stanza_release(msg);
        return nullptr;
      }
    }
    xmpp_stanza_add_child(msg, el);
    xmpp_stanza_release(el);
  }
  return msg;
}

bool HasCommandBody(xmpp_stanza_t* stanza) {
  for (xmpp_stanza_t* child = xmpp_stanza_get_children(stanza); child; child = xmpp_stanza_get_next(child)) {
    if (!xmpp_stanza_is_tag(child)) continue;
    const char* name = xmpp_stanza_get_name(child);
    const char* ns = xmpp_stanza_get_ns(child);
    if (name && ns && std::strcmp(name, kCmdElement) == 0 && std::strcmp(ns, kNamespace) == 0) return true;
  }
  return false;
}

MessagePtr ParseMessage(xmpp_stanza_t* stanza, int64_t receivedAtMillis, const std::string& serverDomain) {
  std::vector<MessageBodyPtr> bodies;
  std::map<std::string, AttributeValuePtr> ext;
  std::optional<int64_t> senderStamp;
  std::optional<int64_t> delayStamp;
  for (xmpp_stanza_t* child = xmpp_stanza_get_children(stanza); child; child = xmpp_stanza_get_next(child)) {
    if (!xmpp_stanza_is_tag(child)) continue;
    const char* name = xmpp_stanza_get_name(child);
    const char* ns = xmpp_stanza_get_ns(child);
    if (!name) continue;
    if (std::strcmp(name, "body") == 0 && (!ns || std::strcmp(ns, XMPP_NS_CLIENT) == 0)) {
      bodies.push_back(std::make_shared<TextMessageBody>(TextOf(child)));
    } else if (std::strcmp(name, kCmdElement) == 0 && ns && std::strcmp(ns, kNamespace) == 0) {
      const char* action = xmpp_stanza_get_attribute(child, kActionAttribute);
      bodies.push_back(std::make_shared<CmdMessageBody>(action ? action : ""));
      if (!senderStamp) senderStamp = ParseMillis(xmpp_stanza_get_attribute(child, kStampAttribute));
      for (xmpp_stanza_t* a = xmpp_stanza_get_children(child); a; a = xmpp_stanza_get_next(a)) {
        const char* an = xmpp_stanza_is_tag(a) ? xmpp_stanza_get_name(a) : nullptr;
        if (!an || std::strcmp(an, kAttrElement) != 0) continue;
        const char* key = xmpp_stanza_get_attribute(a, kAttrNameAttribute);
        if (!key || ext.count(key)) continue;
        ext.emplace(key, std::make_shared<AttributeValue>(TextOf(a)));
      }
    } else if (std::strcmp(name, "delay") == 0 && ns && std::strcmp(ns, kDelayNamespace) == 0) {
      // Only our server's own stamp counts; it appends it after anything the sender put there.
      const char* by = xmpp_stanza_get_attribute(child, "from");
      const char* s = xmpp_stanza_get_attribute(child, "stamp");
      if (by && s && !serverDomain.empty() && serverDomain == by) {
        if (std::optional<int64_t> parsed = ParseXmppDateTime(s)) delayStamp = parsed;
      }
    }
  }
  if (bodies.empty()) return nullptr;
  int64_t timestamp = delayStamp ? *delayStamp : receivedAtMillis;
  const char* id = xmpp_stanza_get_id(stanza);
  const char* from = xmpp_stanza_get_from(stanza);
  const char* to = xmpp_stanza_get_to(stanza);
  return std::make_shared<Message>(id ? id : "", BareJid(from ? from : ""), BareJid(to ? to : ""), timestamp,
                                   std::move(bodies), std::move(ext), senderStamp);
}

namespace {

// Exactly n decimal digits at text[*pos]; advances past them.
bool Digits(const std::string& text, size_t* pos, size_t n, int* value) {
  if (text.size() - *pos < n) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = text[*pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *pos += n;
  *value = v;
  return true;
}

bool Char(const std::string& text, size_t* pos, char c) {
  if (*pos >= text.size() || text[*pos] != c) return false;
  ++*pos;
  return true;
}

}  // namespace

std::optional<int64_t> ParseXmppDateTime(const std::string& text) {
  size_t p = 0;
  int y, mo, d, h, mi, s;
  if (!Digits(text, &p, 4, &y) || !Char(text, &p, '-') || !Digits(text, &p, 2, &mo) || !Char(text, &p, '-') ||
      !Digits(text, &p, 2, &d) || !Char(text, &p, 'T') || !Digits(text, &p, 2, &h) || !Char(text, &p, ':') ||
      !Digits(text, &p, 2, &mi) || !Char(text, &p, ':') || !Digits(text, &p, 2, &s))
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  int millis = 0;
  if (Char(text, &p, '.')) {
    size_t digits = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
      if (digits < 3) millis = millis * 10 + (text[p] - '0');
      ++digits;
      ++p;
    }
    if (digits == 0) return std::nullopt;
    for (; digits < 3; ++digits) millis *= 10;
  }
  int offsetMinutes = 0;
  if (Char(text, &p, 'Z')) {
  } else if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    int sign = text[p] == '-' ? -1 : 1;
    ++p;
    int oh, om;
    if (!Digits(text, &p, 2, &oh) || !Char(text, &p, ':') || !Digits(text, &p, 2, &om) || oh > 23 || om > 59)
      return std::nullopt;
    offsetMinutes = sign * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  if (p != text.size()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  time_t secs = timegm(&tm);
  if (secs == static_cast<time_t>(-1)) return std::nullopt;
  return (static_cast<int64_t>(secs) - offsetMinutes * 60) * 1000 + millis;
}

std::string BareJid(const std::string& jid) {
  size_t slash = jid.find('/');
  return slash == std::string::npos ? jid : jid.substr(0, slash);
}

}  // namespace chat::wire
