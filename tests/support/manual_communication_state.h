/*
 * Holds one communication state that a test changes by hand; set() stores the value before it
 * tells the stream, so a listener that calls communicationState() already gets the new one.
 */
#pragma once
#include "application/communication_state/communication_state_repository.h"

namespace halvex::test {

// The program-wide communication gate, set by the test.
class ManualCommunicationState final : public CommunicationStateRepository {
public:
  CommunicationState communicationState() const override { return state_; }
  Stream<CommunicationState> communicationStateStream() const override { return subject_.stream(); }
  void set(CommunicationState state) {
    state_ = state;
    subject_.add(state);
  }

private:
  CommunicationState state_ = CommunicationState::allowed;
  BroadcastSubject<CommunicationState> subject_;
};

}  // namespace halvex::test
