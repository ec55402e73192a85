/*
 * Fills a simulated device with handlers for pool, memory, login and addressing commands, all
 * sharing one state object that is also returned to the caller. Commands 111 and 110 choose the
 * current pool, and 113 and 112 carry on in it, so a block command depends on the opening command
 * before it. The handlers get the device as an argument and keep no reference to it.
 */
#include "qvbus_simulator/standard_qv_device.h"

#include <algorithm>

namespace qvbus {

std::shared_ptr<StandardDeviceState> makeStandardDevice(Device& device, const std::array<uint8_t, 7>& serialNumber,
                                                        const std::string& type,
                                                        const std::array<uint8_t, 4>& loginValue) {
  auto state = std::make_shared<StandardDeviceState>();
  state->serialNumber = serialNumber;
  state->loginValue = loginValue;
  Bytes typeText(type.begin(), type.end());
  // Always 22 bytes: a shorter text is padded with spaces, a longer one is cut.
  typeText.resize(22, ' ');
  device.pools[50003] = typeText;

  device.onCommand(50, [state](Device&, const Bytes&) {
    return Answer::ok(Bytes(state->serialNumber.begin(), state->serialNumber.end()));
  });
  device.onCommand(111, [state](Device& d, const Bytes& p) {
    if (p.size() != 2) return Answer::error(14);
    // High byte first: 0xC3, 0x53 gives 50003. The number is kept even if the pool is missing, so
    // a following 113 fails with 17.
    state->currentPool = (p[0] << 8) | p[1];
    auto pool = d.pools.find(state->currentPool);
    if (pool == d.pools.end()) return Answer::error(15);
    return Answer::ok(Bytes(pool->second.begin(), pool->second.begin() + std::min<size_t>(4, pool->second.size())));
  });
  device.onCommand(113, [state](Device& d, const Bytes& p) {
    auto pool = d.pools.find(state->currentPool);
    if (p.size() != 1 || p[0] == 0 || pool == d.pools.end()) return Answer::error(17);
    // Blocks count from 1 and follow the 4 bytes of the opening answer. In a 22-byte pool block 1
    // starts at 4, block 3 at 18 with 4 bytes left, and block 4 would start at 25, which gives
    // error 17.
    const size_t start = 4 + 7 * (p[0] - 1);
    if (start >= pool->second.size()) return Answer::error(17);
    return Answer::ok(Bytes(pool->second.begin() + start, pool->second.begin() + std::min(pool->second.size(), start + 7)));
  });
  device.onCommand(110, [state](Device& d, const Bytes& p) {
    if (p.size() < 3) return Answer::error(14);
    state->currentPool = (p[0] << 8) | p[1];
    // Creates the pool if it is missing. A write shorter than the pool leaves the remaining bytes
    // as they were.
    auto& pool = d.pools[state->currentPool];
    pool.resize(std::max(pool.size(), p.size() - 2));
    std::copy(p.begin() + 2, p.end(), pool.begin());
    return Answer::ok({});
  });
  device.onCommand(112, [state](Device& d, const Bytes& p) {
    if (p.size() < 2 || p[0] == 0) return Answer::error(17);
    auto& pool = d.pools[state->currentPool];
    // Write blocks are spaced 5 bytes apart, not 7 as in reads: block 2 starts at 9. Growing the
    // pool fills skipped bytes with zero.
    const size_t start = 4 + 5 * (p[0] - 1);
    pool.resize(std::max(pool.size(), start + p.size() - 1));
    std::copy(p.begin() + 1, p.end(), pool.begin() + start);
    return Answer::ok(Bytes(p.begin(), p.end()));
  });
  device.onCommand(1, [](Device& d, const Bytes& p) {
    if (p.size() != 3 || p[2] < 1 || p[2] > 6) return Answer::error(14);
    const uint32_t address = (p[0] << 8) | p[1];
    Bytes out;
    for (uint32_t i = 0; i < p[2]; ++i) out.push_back(d.memory.count(address + i) ? d.memory[address + i] : 0);
    return Answer::ok(out);
  });
  device.onCommand(2, [state](Device& d, const Bytes& p) {
    if (p.size() < 3 || p.size() > 6) return Answer::error(14);
    // Refused pokes are not recorded in pokes.
    if (state->loginRequired && !state->loggedIn) return Answer::error(12);
    state->pokes.push_back(p);
    const uint32_t address = (p[0] << 8) | p[1];
    for (size_t i = 2; i < p.size(); ++i) d.memory[address + static_cast<uint32_t>(i - 2)] = p[i];
    return Answer::ok({});
  });
  device.onCommand(78, [state](Device&, const Bytes& p) {
    state->logins.push_back(p);
    // A failed login also ends an earlier successful one. The size test comes first so that the
    // comparison stays within the four login bytes.
    state->loggedIn = p.size() == 4 && std::equal(p.begin(), p.end(), state->loginValue.begin());
    return state->loggedIn ? Answer::ok({}) : Answer::error(12);
  });
  device.onCommand(38, [state](Device& d, const Bytes& p) {
    // Serial bytes 1-4 and 7 select the device; nobody answers a broadcast.
    if (p.size() == 6 && std::equal(p.begin(), p.begin() + 4, state->serialNumber.begin()) && p[4] == state->serialNumber[6])
      d.busCode = p[5];
    return Answer::none();
  });
  // Without this entry the command would get the unknownCommand answer instead of silence.
  device.onCommand(13, [](Device&, const Bytes&) { return Answer::none(); });
  return state;
}

}  // namespace qvbus
