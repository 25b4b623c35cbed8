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

MessagePtr ParseMessage(xmpp_stanza_t* stanza, int64_t receivedAtMillis) {
  std::vector<MessageBodyPtr> bodies;
  std::map<std::string, AttributeValuePtr> ext;
  std::optional<int64_t> stamp;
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
      if (!stamp) stamp = ParseMillis(xmpp_stanza_get_attribute(child, kStampAttribute));
      for (xmpp_stanza_t* a = xmpp_stanza_get_children(child); a; a = xmpp_stanza_get_next(a)) {
        const char* an = xmpp_stanza_is_tag(a) ? xmpp_stanza_get_name(a) : nullptr;
        if (!an || std::strcmp(an, kAttrElement) != 0) continue;
        const char* key = xmpp_stanza_get_attribute(a, kAttrNameAttribute);
        if (!key || ext.count(key)) continue;
        ext.emplace(key, std::make_shared<AttributeValue>(TextOf(a)));
      }
    } else if (std::strcmp(name, "delay") == 0 && ns && std::strcmp(ns, kDelayNamespace) == 0) {
      const char* s = xmpp_stanza_get_attribute(child, "stamp");
      if (s && !delayStamp) delayStamp = ParseXmppDateTime(s);
    }
  }
  if (bodies.empty()) return nullptr;
  int64_t timestamp = stamp ? *stamp : delayStamp ? *delayStamp : receivedAtMillis;
  const char* id = xmpp_stanza_get_id(stanza);
  const char* from = xmpp_stanza_get_from(stanza);
  const char* to = xmpp_stanza_get_to(stanza);
  return std::make_shared<Message>(id ? id : "", BareJid(from ? from : ""), BareJid(to ? to : ""),
                                   timestamp, std::move(bodies), std::move(ext));
}

std::optional<int64_t> ParseXmppDateTime(const std::string& text) {
  int y, mo, d, h, mi, s;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6)
    return std::nullopt;
  const char* p = text.c_str() + consumed;
  int millis = 0;
  if (*p == '.') {
    ++p;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      if (digits < 3) millis = millis * 10 + (*p - '0');
      ++digits;
      ++p;
    }
    for (; digits < 3; ++digits) millis *= 10;
  }
  int offsetMinutes = 0;
  if (*p == 'Z') {
    ++p;
  } else if (*p == '+' || *p == '-') {
    int oh, om;
    if (std::sscanf(p + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
    offsetMinutes = (oh * 60 + om) * (*p == '-' ? -1 : 1);
    p += 6;
  } else {
    return std::nullopt;
  }
  if (*p) return std::nullopt;
  std::tm tm {};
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
