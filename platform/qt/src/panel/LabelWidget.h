#pragma once

#include <QLabel>
#include <QTextLayout>
#include <cstdint>
#include <optional>

#include "panel/DisplayText.h"
#include "panel/FigureGlyphs.h"
#include "panel/WidgetPeer.h"
#include "platform/ui/Color.h"
#include "platform/ui/TextField.h"

namespace platform::qt {

// A label that shows the model field's text as plain text, elided at the end when it doesn't
// fit (a bounded prefix of the whole text is then its tool tip); a click, or Space or Enter
// while it has the keyboard, is a press on the model field. A field with an action takes the
// keyboard from Tab and shows a focus ring. The shown text is laid out (shaped) once per change
// of text, font or width and drawn from that layout: a repaint shapes nothing. A time is set
// from glyphs shaped once for the font.
class LabelWidget final : public QLabel {
 public:
  // Of a text, what the label and its tool tip lay out, in UTF-8 bytes: a few lines.
  static constexpr std::size_t shownBytes = 2048;

  LabelWidget(platform::ui::TextField& field, QWidget* parent);
  // The text to show: a prefix of the model's, `cut` when some was left off.
  void setFullText(const DisplayText& text);
  const QString& fullText() const { return fullText_.text; }
  // What the label shows: the text, elided when it doesn't fit.
  const QString& shownText() const { return shown_; }
  void setActionable(bool actionable);
  // How often the shown text has been laid out: once per change, never for a repaint.
  std::uint64_t textLayouts() const { return textLayouts_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void elide();
  void layOut(const QString& shown);
  int lineCount() const;
  qreal lineWidth(int line) const;
  // Where a line of the shown text starts, in the label's coordinates.
  QPointF lineOrigin(int line) const;
  // Where the shown text is drawn, in the label's coordinates.
  QRect textBox() const;
  const QMargins& overhang() const;
  // Where a time differs from the one shown before it, when nothing else moved.
  std::optional<QRect> changedFigures(const FigureGlyphs::Line& before,
                                      const QString& beforeText) const;
  void press();
  platform::ui::TextField& field_;
  DisplayText fullText_;
  QTextLayout layout_;
  // A time, set from the font's kept figures instead of `layout_`.
  std::optional<FigureGlyphs> figures_;
  std::optional<FigureGlyphs::Line> figureLine_;
  QString shown_;
  QRect drawnBox_;
  // How far the font's glyphs reach past their advances, and a pixel of smoothing.
  mutable std::optional<QMargins> overhang_;
  std::uint64_t textLayouts_ = 0;
};

class LabelPeer final : public WidgetPeer {
 public:
  LabelPeer(platform::ui::TextField& field, LabelWidget* widget, AttachWidgets attachSubview);

 private:
  void updateContent() override;
  void updateColor();
  platform::ui::TextField& field_;
  LabelWidget* widget_;
  bool colorApplied_ = false;
  std::optional<platform::ui::Color> appliedColor_;
};

}  // namespace platform::qt
