#pragma once
// Where the IM controller and the coordinator get the process's IM client from. The program hands
// in CEMClientManage::GetInstance(); tests hand in their own. Every call is safe on any thread.
#include "platform/chat/ChatClient.h"

namespace im {

class ImClientProvider {
 public:
  virtual ~ImClientProvider() = default;
  // Drops the current client (without logging it out) and makes a new one from the settings.
  // True when a new client was made and kept.
  virtual bool InitEMClient() = 0;
  // The current client, or empty.
  virtual chat::ChatClientPtr GetClient() const = 0;
};

}  // namespace im
