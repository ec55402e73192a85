#pragma once
#include "ui/read_flow/read_flow_state.h"
#include "ui/write_flow/write_flow_state.h"

namespace halvex::gallery {

// Workflows' writes in the shots show the device's USB write page of `shown` without writing.
// With `report`, a paused or failed page also tells the workflow, as the real flow would when it
// gets there; without, the workflow's own state was set before the shot.
void useStillWriteFlow(const ui::WriteFlowState& shown, bool report = true);
// The page of a running write, or of a paused one.
inline void useStillWriteFlow(bool paused) {
  useStillWriteFlow(paused ? ui::WriteFlowState(ui::WritePaused{1}) : ui::WriteFlowState(ui::Writing{true}));
}

// Workflows' reads in the shots show the device's USB read page of `shown` without reading; a
// paused or failed page also tells the workflow.
void useStillReadFlow(const ui::ReadFlowState& shown);

}  // namespace halvex::gallery
