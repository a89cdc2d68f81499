#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QMargins>
#include <QStringView>
#include <vector>

namespace platform::qt {

// Times ("03:41", "-1:02:07") set from glyphs shaped once per font. The panel's clock changes
// every second, and shaping a five-letter text anew costs far more than drawing it. Only for a
// font whose figures and marks neither kern nor join: that is checked once, against Qt's own
// shaping of every pair of them, and a font that fails is shaped as any text is.
class FigureGlyphs {
 public:
  // A line set from the kept glyphs: runs from x = 0 with the baseline at y = `ascent`.
  struct Line {
    std::vector<QGlyphRun> runs;
    // Where each character's glyph starts.
    std::vector<qreal> lefts;
    qreal width = 0.0;
    qreal ascent = 0.0;
    qreal height = 0.0;
  };

  explicit FigureGlyphs(const QFont& font);

  // Whether `text` is made of figures and the marks times are written with only.
  static bool isFigureText(QStringView text);
  // Whether the font's figures are set here exactly as Qt shapes them.
  bool setsExactly() const { return exact_; }
  // How far any figure's ink reaches past its advance, before and after, in whole pixels, and a
  // pixel of smoothing.
  const QMargins& overhang() const { return overhang_; }
  // `text` must be figure text and the font one that sets exactly.
  Line set(QStringView text) const;

 private:
  struct Glyph {
    QRawFont font;
    quint32 index = 0;
    qreal advance = 0.0;
    qreal ascent = 0.0;
    qreal height = 0.0;
  };

  bool shapeEachAlone(const QFont& font);
  bool pairsSetAlike(const QFont& font) const;

  QHash<QChar, Glyph> glyphs_;
  QMargins overhang_{1, 0, 1, 0};
  bool exact_ = false;
};

}  // namespace platform::qt
