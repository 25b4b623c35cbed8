#include "platform/chat/ChatConfigs.h"

#include <cctype>

namespace chat {
namespace {

bool IsDomain(const std::string& domain) {
  if (domain.empty() || domain.size() > 253) return false;
  size_t label = 0;
  for (char c : domain) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return label > 0;
}

}  // namespace

std::shared_ptr<ChatConfigs> ChatConfigs::Create(const std::string& resourcePath, const std::string& workPath,
                                                 const std::string& appKey, int deviceId) {
  if (resourcePath.empty() || workPath.empty() || !IsDomain(appKey)) return nullptr;
  auto configs = std::make_shared<ChatConfigs>();
  configs->resourcePath = resourcePath;
  configs->workPath = workPath;
  configs->appKey = appKey;
  configs->deviceId = deviceId;
  return configs;
}

}  // namespace chat
