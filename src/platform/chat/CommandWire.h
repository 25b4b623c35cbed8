#pragma once
// The wire form of a command message, shared by the client (parsing) and the simulator's proctor
// (building). A command message is an ordinary XMPP <message/> with one <cmd/> element in our
// namespace:
//
//   <message to="alice@im.example" type="normal" id="...">
//     <cmd xmlns="urn:x-tavro:im:command:1" action="CMD_APP_ALERT" ts="1700000000123">
//       <attr name="alertData">{"alert":{"title":"..."}}</attr>
//       <attr name="other">text</attr>
//     </cmd>
//   </message>
//
// - action: the command name, compared by the receiver as a whole, case-sensitive.
// - ts: the time stamp in milliseconds since 1970 set by the sending side. Information only: the
//   sender's clock may lag ours and any account could date its messages, so the receiver stamps
//   a message with the XEP-0203 <delay stamp> that its own server (from = the domain) adds to an
//   offline delivery, else with the time of receipt. It is kept as Message::senderStamp.
// - attr: a named text attribute; its text is the value exactly as sent (any UTF-8, escaped on the
//   wire by libstrophe, never by hand). A later attribute of the same name is ignored.
//
// Each <cmd/> child is one command body, each <body/> child one text body, in document order;
// receivers expect exactly one command body. The sender stamp is the ts of the first <cmd/> that
// has one. Only libstrophe touches the XML text.
#include <strophe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/chat/ChatMessage.h"

namespace chat::wire {

inline constexpr const char* kNamespace = "urn:x-tavro:im:command:1";
inline constexpr const char* kCmdElement = "cmd";
inline constexpr const char* kActionAttribute = "action";
inline constexpr const char* kStampAttribute = "ts";
inline constexpr const char* kAttrElement = "attr";
inline constexpr const char* kAttrNameAttribute = "name";

// One body of an outgoing message: a command (action, optional time stamp, attributes) or text.
struct OutgoingBody {
  bool command = true;
  std::string actionOrText;
  std::optional<int64_t> timestamp;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// A new <message/> stanza (caller releases it), or nullptr when memory ran out.
xmpp_stanza_t* BuildMessage(xmpp_ctx_t* ctx, const std::string& to, const std::string& id,
                            const std::vector<OutgoingBody>& bodies);

// The message a <message/> stanza carries, or nullptr when it has no text or command body. Its
// time stamp is the last readable delay stamp from serverDomain, else receivedAtMillis.
MessagePtr ParseMessage(xmpp_stanza_t* stanza, int64_t receivedAtMillis, const std::string& serverDomain);

// True when the stanza has a <cmd/> child in our namespace (looked at before anything is parsed,
// so that the sender is checked first).
bool HasCommandBody(xmpp_stanza_t* stanza);

// XEP-0082 date-time ("2024-05-01T08:00:00.250Z", "2024-05-01T16:00:00+08:00") to milliseconds
// since 1970, reading only the characters that are there; nullopt for anything else.
std::optional<int64_t> ParseXmppDateTime(const std::string& text);

// "user@domain/resource" -> "user@domain".
std::string BareJid(const std::string& jid);

}  // namespace chat::wire
