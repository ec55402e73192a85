#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "qvbus_simulator/qvbus_simulator.h"

// The microcontroller of a powered device behind its tag's bus tunnel: it takes tunnel frames,
// runs the bus command inside on a bus device and answers with tunnel frames. It frames and
// checks with its own code, independent of the application.
namespace nfcsim {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Runs one bus command (op code and parameters) on the device; none when no device answers.
using BusTarget = std::function<std::optional<qvbus::Answer>(uint8_t opCode, const Bytes& parameters)>;
// The device at a bus code of a simulated line.
BusTarget busTargetOf(qvbus::Simulator& bus, uint8_t busCode = 0x01);

uint16_t crc16(const Bytes& bytes, size_t from, size_t to);
uint32_t crc32(const Bytes& bytes, size_t from, size_t to);

class TunnelDevice {
public:
  explicit TunnelDevice(BusTarget target) : target_(std::move(target)) {}

  // What the device's side of the tag offers; an unpowered device answers nothing.
  bool powered = true;
  bool tunnelEnabled = true;          // disabled: every command gets the tunnel error 6
  uint8_t protocolVersion = 2;        // answered to the Get-HNPV query (V2 tunnels)
  int delayedAnswers = 0;             // the next commands are first answered "delayed"
  std::chrono::milliseconds latency{0};  // time until an answer is ready
  bool sendsDatapools = true;         // spare SRAM bytes carry the pool of a QV_Get_Data answer
  // The bus command ([op code, parameters...]) that switches the device's NFC interface off for
  // good: once the device has taken it, its chip answers no poll of the field any more.
  std::optional<Bytes> nfcSilencingCommand;
  bool nfcSilenced = false;

  // A V2 frame (or the Get-HNPV query) in, the V2 answer out; `window` is the room for the answer.
  Bytes runV2(const Bytes& request, size_t window);
  // A V1 frame in, the V1 answer out.
  Bytes runV1(const Bytes& request);
  // Every bus command carried, as [op code, parameters...].
  const std::vector<Bytes>& commands() const { return commands_; }
  // The login parameters seen: the tag path must deliver them unchanged.
  const std::vector<Bytes>& logins() const { return logins_; }

private:
  struct Outcome {
    enum class Kind { answer, error, delayed, tunnelError } kind;
    Bytes data;
  };
  Outcome run(const Bytes& busCommand);
  Outcome delayedOr(Outcome outcome);

  BusTarget target_;
  std::optional<Outcome> pending_;
  std::vector<Bytes> commands_;
  std::vector<Bytes> logins_;
  std::optional<uint32_t> lastPool_;
};

}  // namespace nfcsim
