/*
 * Makes workflow screens show a USB write or read page frozen in one given state instead of
 * running a real transfer. Each function installs a factory that builds the page model from that
 * state and turns it into a widget. Install it before the screen asks for its flow. The state is
 * captured by copy, so the caller's object need not outlive the call.
 */
#include "ui_gallery/still_write_flow.h"

#include "ui/usb/usb_flow_pages.h"
#include "ui/workflows/frame/workflow_write_flow.h"
#include "ui/write_flow/write_flow_view.h"
#include "ui_gallery/gallery_support.h"

namespace halvex::gallery {

void useStillWriteFlow(const ui::WriteFlowState& shown, bool report) {
  ui::workflows::setWriteFlowFactory([shown, report](const ui_library::Theme& theme, const l10n::AppLocalizations&,
                                                     ui::workflows::DeviceViewAccess&, ui::workflows::WriteFlowRequest request,
                                                     ui::workflows::WorkflowWriteCallbacks callbacks) -> QWidget* {
    // Runs while the page is still being built, so the workflow hears of the pause or failure
    // before it receives the widget. With `report` false the page looks the same but the workflow
    // is not told.
    if (report && std::holds_alternative<ui::WritePaused>(shown) && callbacks.onPaused) callbacks.onPaused();
    if (report && std::holds_alternative<ui::WriteError>(shown) && callbacks.onFailed) callbacks.onFailed();
    // The page actions are empty, so pressing its buttons leaves the picture unchanged.
    auto model = ui::usbWritePageModel(shown, *english(), ui::usbErrorText(english()), "PP", request.isDialog,
                                       ui::UsbWritePageActions{[] {}, [] {}, [] {}});
    auto* page =
        ui::usbWorkflowStatusPages(ui::UsbWorkflowContext{{theme, english(), "Ovrella"}, nullptr, usb::UsbGatewayType::ykn, {}})(model);
    page->setMinimumHeight(200);
    return page;
  });
}

void useStillReadFlow(const ui::ReadFlowState& shown) {
  ui::workflows::setReadFlowFactory([shown](const ui_library::Theme& theme, const l10n::AppLocalizations&, bool isDialog,
                                            ui::ReadFlowParameters, ui::ReadFlowCallbacks callbacks) -> QWidget* {
    // There is no switch here as in the write flow: a paused or failed state is reported whenever
    // the callback is set.
    if (std::holds_alternative<ui::ReadPaused>(shown) && callbacks.onReadPaused) callbacks.onReadPaused();
    if (std::holds_alternative<ui::ReadError>(shown) && callbacks.onReadError) callbacks.onReadError();
    auto model = ui::usbReadPageModel(shown, *english(), ui::usbErrorText(english()), "PP", isDialog, true,
                                      ui::UsbReadPageActions{[] {}, [] {}, [] {}, [] {}});
    auto* page =
        ui::usbWorkflowStatusPages(ui::UsbWorkflowContext{{theme, english(), "Ovrella"}, nullptr, usb::UsbGatewayType::ykn, {}})(model);
    // Keeps a page with little content from shrinking below 200 pixels in the layout.
    page->setMinimumHeight(200);
    return page;
  });
}

}  // namespace halvex::gallery
