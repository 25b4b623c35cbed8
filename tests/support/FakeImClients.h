#pragma once
// An IM client provider for coordinator tests: hands out the client it was given (none by
// default) and counts the set-ups. Any thread.
#include <atomic>

#include "im/ImClientProvider.h"

namespace testsupport {

class FakeImClients : public im::ImClientProvider {
 public:
  explicit FakeImClients(chat::ChatClientPtr client = nullptr) : client_(std::move(client)) {}
  bool InitEMClient() override {
    ++inits;
    return client_ != nullptr;
  }
  chat::ChatClientPtr GetClient() const override { return client_; }
  std::atomic<int> inits{0};

 private:
  chat::ChatClientPtr client_;
};

}  // namespace testsupport
