#pragma once
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "ui/read_flow/flow_view_environment.h"

namespace halvex::ui {

// Where a read or write stands, as far as the screen around it cares.
enum class FlowPhase { working, success, error, paused };

// What the read and write screens share: the page of the current state, the tab bar by phase and
// the delayed hand-over after a success.
class FlowScreenFrame : public QWidget {
  Q_OBJECT
public:
  explicit FlowScreenFrame(FlowViewEnvironment environment, QWidget* parent = nullptr);
  QWidget* page() const { return page_; }

protected:
  void showPage(QWidget* page);
  // Working keeps the tab bar off; error and pause give it back; success keeps it off until
  // `delay` has passed, then gives it back, offers the connect-device button and calls back.
  void enterPhase(FlowPhase phase, std::function<void()> callback, std::chrono::milliseconds delay = {});

  FlowViewEnvironment environment_;

private:
  QPointer<QWidget> page_;
};

// The entry of a flow: the view of the current connection kind, rebuilt when the kind changes.
// Without a connection kind it sends the home tab back to "/".
class ConnectionKindView : public QWidget {
  Q_OBJECT
public:
  using ViewFor = std::function<QWidget*(ConnectionType)>;
  ConnectionKindView(FlowViewEnvironment environment, ViewFor viewFor, QWidget* parent = nullptr);
  ~ConnectionKindView() override;
  QWidget* content() const { return content_; }

private:
  void build(ConnectionType type);

  ViewFor viewFor_;
  Subscription subscription_;
  QPointer<QWidget> content_;
};

}  // namespace halvex::ui
