#pragma once
#include <QWidget>

namespace halvex::ui {

// The only screen left after an unrecoverable failure: an icon, a title and a request to restart.
class ErrorNeedsRestart final : public QWidget {
  Q_OBJECT
public:
  explicit ErrorNeedsRestart(QWidget* parent = nullptr);
};

// A minimal application in the light theme whose only screen is ErrorNeedsRestart.
class UnrecoverableStateApp final : public QWidget {
  Q_OBJECT
public:
  explicit UnrecoverableStateApp(QWidget* parent = nullptr);
};

}  // namespace halvex::ui
