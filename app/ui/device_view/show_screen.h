#pragma once
#include <QWidget>

#include "ui/device_view/parameter_list.h"

namespace halvex::ui {

class Modal;

// The show-screen model a showScreen button opens: the first whose button is named like it.
const ShowScreenConfigurationUiModel* showScreenModelFor(const ProfileUiModel& model, const DisplayParameterUiModel& button);

// A screen of parameters that a feature button opens over the device view: its sections as
// cards whose edits go to the device view's state, Revert and Write while there are edits, the
// write flow while writing. Starts and ends without pending edits.
class ShowScreenWidget final : public QWidget {
  Q_OBJECT
public:
  struct Options {
    std::shared_ptr<DeviceCubit> cubit;
    DisplayParameterUiModel currentButton;
    std::function<void(const DisplayParameterUiModel&)> onButton;
    std::optional<QString> title;  // given: the dialog form
    WriteFlowFactory writeFlow;
    std::function<void()> onClose;
  };
  ShowScreenWidget(const DeviceViewLook& look, Options options, QWidget* parent = nullptr);
  ~ShowScreenWidget() override;

  ui_library::HalvexButton* revertButton() const { return revert_; }
  ui_library::HalvexButton* writeButton() const { return write_; }
  bool isWriting() const { return writing_; }
  int sectionCount() const { return sections_; }
  // Back or close: asks first when there are edits, then drops them and closes; nothing while a
  // write runs.
  void goBack();
  // The dialog form's frame (title, close, back arrow, footer), none in the page form.
  Modal* modal() const { return modal_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void rebuild(const DeviceState& state);
  DeviceViewLook look_;
  Options o_;
  QWidget* body_ = nullptr;
  QWidget* footer_ = nullptr;  // page form
  Modal* modal_ = nullptr;     // dialog form
  ui_library::HalvexButton* revert_ = nullptr;
  ui_library::HalvexButton* write_ = nullptr;
  bool writing_ = false;
  bool writeFlowShown_ = false;
  int sections_ = 0;
  std::shared_ptr<ui_library::HalvexPopup> dialog_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
