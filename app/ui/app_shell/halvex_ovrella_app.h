#pragma once
#include <QWidget>

#include "application/app_shell/app_shell.h"

namespace halvex::ui {

// The root screen of the program, in the colours of the application configuration.
class HalvexOvrellaApp final : public QWidget {
  Q_OBJECT
public:
  explicit HalvexOvrellaApp(const startup::AppColors& colors, QWidget* parent = nullptr);
};

}  // namespace halvex::ui
