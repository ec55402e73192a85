/*
 * Answers tunnel frames the way a device behind a tag would: it unwraps the bus command, runs it
 * through the target_ callback and wraps the result again. runV2 and runV1 differ in framing but
 * share the middle part: run logs and executes the command, and delayedOr may park its Outcome in
 * pending_ until a frame with code 0x02 fetches it. run also leaves the requested pool number in
 * lastPool_, which runV2 needs afterwards to fill the spare bytes of the window.
 */
#include "nfc_simulator/tunnel_device.h"

namespace nfcsim {

// The returned function keeps a reference to the simulator, so the simulator must outlive it.
BusTarget busTargetOf(qvbus::Simulator& bus, uint8_t busCode) {
  return [&bus, busCode](uint8_t opCode, const Bytes& parameters) { return bus.command(busCode, opCode, parameters); };
}

// Bitwise, least significant bit first, starting from 0, over the half-open range from..to. The
// single byte 0x01 gives 0xC0C1.
uint16_t crc16(const Bytes& bytes, size_t from, size_t to) {
  uint16_t crc = 0;
  for (size_t i = from; i < to; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// Starts with all ones and inverts at the end, so an empty range gives 0.
uint32_t crc32(const Bytes& bytes, size_t from, size_t to) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < to; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

namespace {
constexpr uint8_t kLoginOpCode = 78;
constexpr uint8_t kGetDataOpCode = 111;
}  // namespace

TunnelDevice::Outcome TunnelDevice::run(const Bytes& busCommand) {
  if (!tunnelEnabled) return {Outcome::Kind::tunnelError, {6}};
  // Bits 4 to 6 of the first byte must equal the number of bytes after it: 0x3D, 111, 0, 5 passes
  // because 3 bytes follow.
  if (busCommand.size() < 2 || ((busCommand[0] >> 4) & 7) != busCommand.size() - 1) return {Outcome::Kind::tunnelError, {5}};
  const uint8_t opCode = busCommand[1];
  const Bytes parameters(busCommand.begin() + 2, busCommand.end());
  Bytes seen{opCode};
  seen.insert(seen.end(), parameters.begin(), parameters.end());
  // Logged before the target is asked, so commands that the device refuses are listed too; those
  // turned away above with tunnel error 5 or 6 are not.
  commands_.push_back(seen);
  if (opCode == kLoginOpCode) logins_.push_back(parameters);
  // Cleared for every command, or a later answer would carry the pool number of an earlier read.
  // The number is sent high byte first: parameters 1, 2 mean pool 258.
  lastPool_.reset();
  if (opCode == kGetDataOpCode && parameters.size() == 2) lastPool_ = (parameters[0] << 8) | parameters[1];
  auto answer = target_(opCode, parameters);
  if (!answer || answer->kind == qvbus::Answer::Kind::none) return {Outcome::Kind::error, {19}};
  if (answer->kind == qvbus::Answer::Kind::error) return {Outcome::Kind::error, answer->data};
  if (nfcSilencingCommand && seen == *nfcSilencingCommand) nfcSilenced = true;
  return {Outcome::Kind::answer, answer->data};
}

TunnelDevice::Outcome TunnelDevice::delayedOr(Outcome outcome) {
  // The command has already run here; just its result is held back. With delayedAnswers at 2, the
  // command and the first poll are answered "delayed" and the second poll gets the result.
  if (delayedAnswers > 0) {
    --delayedAnswers;
    pending_ = outcome;
    return {Outcome::Kind::delayed, {}};
  }
  return outcome;
}

Bytes TunnelDevice::runV2(const Bytes& request, size_t window) {
  if (request.size() >= 2 && request[0] == 0 && request[1] == 0) {
    Bytes answer(window, 0);
    answer[0] = protocolVersion;
    return answer;
  }
  auto frame = [&](uint8_t code, const Bytes& body) {
    // The length byte counts itself, the code, the body and the two CRC bytes, so an empty body
    // gives length 4. The CRC goes out high byte first.
    Bytes out{static_cast<uint8_t>(body.size() + 4), code};
    out.insert(out.end(), body.begin(), body.end());
    const uint16_t crc = crc16(out, 0, out.size());
    out.push_back(static_cast<uint8_t>(crc >> 8));
    out.push_back(static_cast<uint8_t>(crc));
    return out;
  };
  Outcome outcome{Outcome::Kind::tunnelError, {4}};
  const size_t length = request.empty() ? 0 : request[0];
  // The two length tests must come before the CRC test, which indexes with length - 2. Bytes after
  // the stated length are ignored.
  if (length < 4 || length > request.size() || crc16(request, 0, length - 2) != ((request[length - 2] << 8) | request[length - 1])) {
    outcome = {Outcome::Kind::tunnelError, {3}};
  } else if (request[1] == 0x01) {
    outcome = delayedOr(run(Bytes(request.begin() + 2, request.begin() + static_cast<std::ptrdiff_t>(length - 2))));
  } else if (request[1] == 0x02) {
    if (!pending_) outcome = {Outcome::Kind::tunnelError, {2}};
    else outcome = delayedOr(*pending_);
    // The parked result survives while polls are still delayed and is dropped once delivered;
    // another poll then gets tunnel error 2.
    if (outcome.kind != Outcome::Kind::delayed) pending_.reset();
  }
  Bytes answer;
  switch (outcome.kind) {
    case Outcome::Kind::answer: {
      // The upper four bits count this answer's data bytes plus one: two data bytes give 0x3D.
      Bytes body{static_cast<uint8_t>(((outcome.data.size() + 1) << 4) | 0x0D)};
      body.insert(body.end(), outcome.data.begin(), outcome.data.end());
      answer = frame(0x03, body);
      break;
    }
    case Outcome::Kind::error: answer = frame(0x05, {outcome.data.empty() ? uint8_t{19} : outcome.data[0]}); break;
    case Outcome::Kind::delayed: answer = frame(0x04, {}); break;
    case Outcome::Kind::tunnelError: answer = frame(0x06, outcome.data); break;
  }
  answer.resize(std::max(answer.size(), window), 0);
  // The spare bytes bring the whole pool of a pool read along, for the next-block reads.
  if (sendsDatapools && outcome.kind == Outcome::Kind::answer && lastPool_ && window >= 16) {
    Bytes all = outcome.data;
    for (uint8_t block = 1; block < 8; ++block) {
      // These reads go straight to the target, bypassing run, so they don't appear in commands().
      auto next = target_(113, {block});
      if (!next || next->kind != qvbus::Answer::Kind::ok) break;
      all.insert(all.end(), next->data.begin(), next->data.end());
    }
    const size_t frameLength = answer[0];
    const size_t room = window - frameLength - 2;
    if (all.size() + 3 <= room) {
      std::fill(answer.begin() + static_cast<std::ptrdiff_t>(frameLength), answer.end(), 0);
      answer[frameLength] = static_cast<uint8_t>(all.size() + 3);
      answer[frameLength + 1] = static_cast<uint8_t>(*lastPool_ >> 8);
      answer[frameLength + 2] = static_cast<uint8_t>(*lastPool_);
      std::copy(all.begin(), all.end(), answer.begin() + static_cast<std::ptrdiff_t>(frameLength + 3));
      // The CRC sits in the last two bytes of the window and also covers the zeros before it. With
      // a window of 64, a 7-byte frame and 16 pool bytes, answer[7] is 19, the data fills 10 to 25
      // and the CRC over 7 to 61 lands in 62 and 63.
      const uint16_t crc = crc16(answer, frameLength, window - 2);
      answer[window - 2] = static_cast<uint8_t>(crc >> 8);
      answer[window - 1] = static_cast<uint8_t>(crc);
    }
  }
  return answer;
}

Bytes TunnelDevice::runV1(const Bytes& request) {
  auto frame = [](uint8_t code, const Bytes& body) {
    // V1 has a two-byte length, high byte first, that counts itself and the code; there is no CRC.
    const size_t length = body.size() + 3;
    Bytes out{static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), code};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  Outcome outcome{Outcome::Kind::tunnelError, {0, 4}};
  if (request.size() >= 4 && request[2] == 0x01) {
    outcome = delayedOr(run(Bytes(request.begin() + 4, request.end())));
  } else if (request.size() >= 4 && request[2] == 0x02) {
    if (!pending_) outcome = {Outcome::Kind::tunnelError, {0, 2}};
    else outcome = delayedOr(*pending_);
    if (outcome.kind != Outcome::Kind::delayed) pending_.reset();
  }
  switch (outcome.kind) {
    case Outcome::Kind::answer: {
      Bytes body{0x01, static_cast<uint8_t>(((outcome.data.size() + 1) << 4) | 0x0D)};
      body.insert(body.end(), outcome.data.begin(), outcome.data.end());
      return frame(0x03, body);
    }
    case Outcome::Kind::error: return frame(0x05, {0x01, outcome.data.empty() ? uint8_t{19} : outcome.data[0]});
    case Outcome::Kind::delayed: return frame(0x04, {0x01});
    case Outcome::Kind::tunnelError: {
      // run gives one-byte tunnel errors while V1 sends two, so 6 becomes 0, 6.
      const Bytes code = outcome.data.size() == 2 ? outcome.data : Bytes{0, outcome.data.at(0)};
      return frame(0x06, code);
    }
  }
  return {};
}

}  // namespace nfcsim
