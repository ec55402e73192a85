#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "engine/engine.h"

namespace halvex::ui {

// The program's top-level widget as the engine's window: attaches itself to the engine and feeds
// the window's close and scale changes to the engine's window-message delegates. A close while
// work holds it (`CloseHolds`) waits for that work, bounded, then goes ahead.
class WidgetEngineView : public QObject, public engine::EngineView {
public:
  WidgetEngineView(engine::Engine& engine, QWidget& window);
  ~WidgetEngineView() override;

  uint64_t windowHandle() const override;
  double devicePixelRatio() const override;
  void setMinimumPhysicalSize(int32_t width, int32_t height) override;
  void setTitle(const std::string& title) override;
  void show(ShowCommand command) override;
  bool isMinimized() const override;
  std::optional<std::pair<int32_t, int32_t>> outerSizeFor(int32_t width, int32_t height) const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  engine::Engine& engine_;
  QPointer<QWidget> window_;
  double lastRatio_ = 0;
  bool waitingToClose_ = false;
  bool closeAfterWait_ = false;
};

}  // namespace halvex::ui
