#include "net/HttpTransfer.h"

namespace net {

void SplitHeaderBlock(const std::string& block, ResponseHeaders& headers) {
  size_t pos = block.find("\r\n");
  if (pos == std::string::npos) return;
  pos += 2;
  size_t end;
  while ((end = block.find("\r\n", pos)) != std::string::npos) {
    std::string line = block.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    pos = end + 2;
  }
}

}  // namespace net
