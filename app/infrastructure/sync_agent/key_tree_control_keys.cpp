/*
 * Carries the agent's side of the command channel over three keys of the current user: it reads
 * the command and its number, writes the answer, and reports changes of the Request key. The two
 * free read functions are also used by the client that sends the commands. The sequence number
 * ties an answer to its command.
 */
#include "infrastructure/sync_agent/key_tree_control_keys.h"

#include "platform/key_tree.h"

namespace halvex::sync_agent {

using platform::KeyTree;
using platform::kHkeyCurrentUser;

std::optional<uint32_t> readNumberValue(const std::string& key, const char* name) {
  const auto value = KeyTree::getValue(kHkeyCurrentUser, key, name);
  if (!value || !std::holds_alternative<uint32_t>(*value)) return std::nullopt;
  return std::get<uint32_t>(*value);
}

std::optional<std::string> readTextValue(const std::string& key, const char* name) {
  const auto value = KeyTree::getValue(kHkeyCurrentUser, key, name);
  if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(*value);
}

// Stops at the first failure; keys created before it stay.
bool KeyTreeControlKeys::createKeys() {
  for (const auto* key : {&paths_.command, &paths_.request, &paths_.response}) {
    if (KeyTree::createKey(kHkeyCurrentUser, *key) != 0) return false;
  }
  return true;
}

std::optional<uint32_t> KeyTreeControlKeys::sequenceNumber() { return readNumberValue(paths_.request, kSequenceNumberValue); }

std::optional<uint32_t> KeyTreeControlKeys::requestCode() { return readNumberValue(paths_.command, kRequestCodeValue); }

std::optional<std::string> KeyTreeControlKeys::requestArgument() {
  return readTextValue(paths_.command, kRequestArgumentValue);
}

std::optional<uint32_t> KeyTreeControlKeys::answeredSequenceNumber() {
  return readNumberValue(paths_.response, kResponseSequenceNumberValue);
}

bool KeyTreeControlKeys::writeResponse(ControlResponseCode code, const std::string& failureReason,
                                       uint32_t sequenceNumber) {
  // The sequence number goes last because the client takes a matching number as the sign of a
  // complete answer. Written earlier, it could be paired with the code or reason of the answer
  // before.
  if (KeyTree::setValue(kHkeyCurrentUser, paths_.response, kResponseFailureReasonValue, failureReason) != 0) return false;
  if (KeyTree::setValue(kHkeyCurrentUser, paths_.response, kResponseCodeValue, static_cast<uint32_t>(code)) != 0)
    return false;
  return KeyTree::setValue(kHkeyCurrentUser, paths_.response, kResponseSequenceNumberValue, sequenceNumber) == 0;
}

void KeyTreeControlKeys::watchRequests(std::function<void()> onChange) {
  // Ending the earlier subscription first keeps a second call from leaving two listeners. The
  // watcher itself is kept and used again.
  stopWatching();
  if (!watcher_) watcher_ = std::make_unique<hostlink::WindowsRegistryWatcher>();
  subscription_ = watcher_->notifyChangesCurrentUser(paths_.request, false, hostlink::kRegNotifyChangeLastSet)
                      .listen([onChange = std::move(onChange)](const hostlink::RegistryChange&) { onChange(); });
}

// The destructor calls this too, so it also runs when no watch was started.
void KeyTreeControlKeys::stopWatching() { subscription_.cancel(); }

}  // namespace halvex::sync_agent
