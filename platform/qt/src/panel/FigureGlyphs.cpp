/*
 * Sets short lines of digits, colons and minus signs from glyphs shaped beforehand, so that
 * showing a new time takes little more than adding up advances. The constructor shapes each mark
 * alone and keeps its glyph, then composes a test line with set() and compares it with Qt's layout
 * of the same line. The verdict lands in exact_, and callers may rely on set() only when it is
 * true.
 */
#include "panel/FigureGlyphs.h"

#include <QTextLayout>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::qt {

namespace {

// What times are written with: figures, the colon, and the minus of a time still to go.
constexpr QStringView figureMarks = u"0123456789:-";

// `text` laid out by Qt as one unwrapped line.
void layOutLine(QTextLayout& layout) {
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(std::numeric_limits<qreal>::max() / 4.0);
    line.setPosition(QPointF(0.0, 0.0));
  }
  layout.endLayout();
}

// Qt lays text out in steps of 1/64 pixel, so half a step absorbs floating-point noise: 7.5 and
// 7.505 are alike, 7.5 and 7.515625 are not.
bool alike(qreal a, qreal b) {
  return std::abs(a - b) < 1.0 / 128.0;
}

}  // namespace

FigureGlyphs::FigureGlyphs(const QFont& font) {
  // The order matters: set(), which the second check calls, looks up every mark without testing
  // for a miss, and glyphs_ is complete only once the first check has succeeded.
  exact_ = shapeEachAlone(font) && pairsSetAlike(font);
}

bool FigureGlyphs::isFigureText(QStringView text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return figureMarks.contains(c); });
}

bool FigureGlyphs::shapeEachAlone(const QFont& font) {
  for (const QChar mark : figureMarks) {
    QTextLayout layout(QString(mark), font);
    layOutLine(layout);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // A mark that needs several glyphs or fonts can't be kept as one Glyph.
    if (layout.lineCount() != 1 || runs.size() != 1 || runs.front().glyphIndexes().size() != 1) {
      return false;
    }
    const QTextLine line = layout.lineAt(0);
    const QRawFont rawFont = runs.front().rawFont();
    const quint32 index = runs.front().glyphIndexes().front();
    const qreal advance = line.horizontalAdvance();
    glyphs_.insert(mark, Glyph{rawFont, index, advance, line.ascent(), line.height()});
    const QRectF ink = rawFont.boundingRect(index);
    // Ink starting 0.3 left of the origin gives 1 + ceil(0.3) = 2; ink ending 0.5 short of the
    // advance gives 1 + ceil(-0.5) = 1. The largest value over the marks is kept.
    overhang_.setLeft(std::max(overhang_.left(), 1 + static_cast<int>(std::ceil(-ink.left()))));
    overhang_.setRight(
        std::max(overhang_.right(), 1 + static_cast<int>(std::ceil(ink.right() - advance))));
  }
  return true;
}

bool FigureGlyphs::pairsSetAlike(const QFont& font) const {
  // Every ordered pair once, so a kerning or a ligature anywhere among them shows.
  QString pairs;
  for (const QChar first : figureMarks) {
    for (const QChar second : figureMarks) {
      pairs += first;
      pairs += second;
    }
  }
  QTextLayout layout(pairs, font);
  layOutLine(layout);
  if (layout.lineCount() != 1) {
    return false;
  }
  struct Placed {
    QRawFont font;
    quint32 index;
    QPointF position;
  };
  const auto placed = [](const auto& runs) {
    std::vector<Placed> glyphs;
    for (const QGlyphRun& run : runs) {
      const QList<quint32> indexes = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      for (qsizetype i = 0; i < indexes.size(); ++i) {
        glyphs.push_back({run.rawFont(), indexes[i], positions[i]});
      }
    }
    return glyphs;
  };
  // Qt may return the runs in another order than the text's, while ours go left to right; sorting
  // by x lets the two be compared index by index.
  std::vector<Placed> shaped = placed(layout.glyphRuns());
  std::stable_sort(shaped.begin(), shaped.end(), [](const Placed& a, const Placed& b) {
    return a.position.x() < b.position.x();
  });
  const Line composed = set(pairs);
  const std::vector<Placed> ours = placed(composed.runs);
  const QTextLine line = layout.lineAt(0);
  if (shaped.size() != ours.size() || !alike(line.horizontalAdvance(), composed.width) ||
      !alike(line.ascent(), composed.ascent) || !alike(line.height(), composed.height)) {
    return false;
  }
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (shaped[i].font != ours[i].font || shaped[i].index != ours[i].index ||
        !alike(shaped[i].position.x(), ours[i].position.x()) ||
        !alike(shaped[i].position.y(), ours[i].position.y())) {
      return false;
    }
  }
  return true;
}

FigureGlyphs::Line FigureGlyphs::set(QStringView text) const {
  Line line;
  // All glyphs share one baseline, so the greatest ascent must be known before the first of them
  // is positioned.
  for (const QChar mark : text) {
    const Glyph& glyph = glyphs_.find(mark).value();
    line.ascent = std::max(line.ascent, glyph.ascent);
    line.height = std::max(line.height, glyph.height);
  }
  QList<quint32> indexes;
  QList<QPointF> positions;
  indexes.reserve(text.size());
  positions.reserve(text.size());
  line.lefts.reserve(static_cast<std::size_t>(text.size()));
  const QRawFont* runFont = nullptr;
  const auto endRun = [&] {
    if (runFont == nullptr) {
      return;
    }
    QGlyphRun run;
    run.setRawFont(*runFont);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    line.runs.push_back(std::move(run));
    indexes.clear();
    positions.clear();
  };
  for (const QChar mark : text) {
    const Glyph& glyph = glyphs_.find(mark).value();
    // A QGlyphRun holds one font, so a change of font closes the run; x carries on across runs.
    if (runFont == nullptr || *runFont != glyph.font) {
      endRun();
      runFont = &glyph.font;
    }
    indexes.push_back(glyph.index);
    positions.push_back(QPointF(line.width, line.ascent));
    line.lefts.push_back(line.width);
    line.width += glyph.advance;
  }
  endRun();
  return line;
}

}  // namespace platform::qt
