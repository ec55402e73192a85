#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvex::engine {

// Called once with the reply, or with null when no handler took the message.
using BinaryReply = std::function<void(const std::vector<uint8_t>* reply)>;
using BinaryMessageHandler = std::function<void(const std::vector<uint8_t>& message, BinaryReply reply)>;

// One side of the engine's messenger: messages sent here arrive at the handler of the same channel
// on the other side, later, on the engine's event loop; replies come back the same way.
class BinaryMessenger {
public:
  virtual ~BinaryMessenger() = default;
  virtual void send(const std::string& channel, std::vector<uint8_t> message, BinaryReply reply = {}) = 0;
  // An empty handler removes the channel's handler.
  virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace halvex::engine
