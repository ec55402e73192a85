#pragma once
#include <QWidget>

#include <vector>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

enum class StepType { previous, current, next };

struct StepMark {
  int number;  // 1 for the first step
  StepType type;
  bool operator==(const StepMark&) const = default;
};

// The at most three marks shown for n steps with the current index c, and whether the connector
// between the middle and the last mark is dashed (steps are hidden there).
std::vector<StepMark> mobileStepMarks(int stepCount, int currentIndex);
bool lastConnectorDashed(int stepCount);

// Where a short guided procedure stands: marks joined by connectors, the current step's name below.
class MobileStepProgressIndicator : public QWidget {
  Q_OBJECT
public:
  MobileStepProgressIndicator(const Theme& theme, std::vector<QString> steps, int currentIndex, QWidget* parent = nullptr);
  std::vector<StepMark> marks() const { return mobileStepMarks(static_cast<int>(steps_.size()), current_); }
  QString currentName() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  StepProgressIndicatorTheme look_;
  std::vector<QString> steps_;
  int current_;
};

}  // namespace halvex::ui_library
