#pragma once
#include <QWidget>

#include <optional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class ValueCrossFade;

class StyledText;
class TextWithTooltipOnOverflow;

// The value block of a grid tile: the value (cut, with a tooltip, when too long) and a secondary line.
class InfoBoxContent : public QWidget {
  Q_OBJECT
public:
  InfoBoxContent(const Theme& theme, QString value, std::optional<QString> secondary = std::nullopt,
                 std::optional<int> animationMs = std::nullopt, QWidget* parent = nullptr);
  void setValue(const QString& value);
  TextWithTooltipOnOverflow* value() const { return value_; }
  StyledText* secondary() const { return secondary_; }
  // Whether a change of the value cross-fades (running now).
  bool isFading() const;
  // With an animation duration: the old value fades out while the new one fades in.
  ValueCrossFade* crossFade() const { return fade_; }

private:
  TextWithTooltipOnOverflow* value_;
  StyledText* secondary_ = nullptr;
  ValueCrossFade* fade_ = nullptr;
};

// A labelled card for a grid of key figures; at least 93 high.
class InfoBoxGridTile : public QWidget {
  Q_OBJECT
public:
  static InfoBoxGridTile* text(const Theme& theme, QString label, QString value, std::optional<QString> secondary = std::nullopt,
                               std::optional<int> animationMs = std::nullopt, QWidget* parent = nullptr);
  InfoBoxGridTile(const Theme& theme, QString label, InfoBoxContent* content, QWidget* parent = nullptr);
  InfoBoxContent* content() const { return content_; }
  QWidget* card() const { return card_; }

private:
  InfoBoxContent* content_;
  QWidget* card_;
};

// A 60-high card row: the label (at most two lines) and the value with its unit.
class InfoBoxListTile : public QWidget {
  Q_OBJECT
public:
  InfoBoxListTile(const Theme& theme, QString label, QString value, std::optional<QString> unit = std::nullopt,
                  std::optional<int> animationMs = std::nullopt, QWidget* parent = nullptr);
  StyledText* label() const { return label_; }
  StyledText* value() const { return value_; }
  StyledText* unit() const { return unit_; }
  void setValue(const QString& value);
  bool isFading() const;
  ValueCrossFade* crossFade() const { return fade_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor background_;
  StyledText* label_;
  StyledText* value_;
  StyledText* unit_ = nullptr;
  ValueCrossFade* fade_ = nullptr;
};

// Two elements side by side in one rounded box: the first highlighted in an inner box.
class HalvexTile : public QWidget {
  Q_OBJECT
public:
  HalvexTile(const Theme& theme, QWidget* first, QWidget* second, QWidget* parent = nullptr);
  QWidget* inner() const { return inner_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  TileTheme look_;
  QWidget* inner_;
};

}  // namespace halvex::ui_library
