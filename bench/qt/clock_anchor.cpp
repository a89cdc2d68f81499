// The least a Qt Widgets program pays to show a running clock as the panel shows its elapsed
// time: a 0.8 s timer, and text that changes once a second (mm:ss of the time since start).
// Run until stopped. MODE:
//   timer    the timer alone; its handler does nothing (the loop's and the kernel's share)
//   label    a QLabel given the new text (what a plain Qt program would do)
//   figures  each figure drawn once into an image at start, the changed ones blitted
//            (about the cheapest drawing through Qt's own repaint)
// X: where the window goes, so that several anchors share a display without overlapping.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QString clockText(qint64 seconds) {
  return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

// A clock drawn from images of its figures ('0' to '9' and ':'), made once for its font, in
// cells of a figure's width each.
class FigureClock : public QWidget {
 public:
  FigureClock() {
    const QFontMetrics metrics(font());
    figureWidth_ = metrics.horizontalAdvance(QLatin1Char('0'));
    figureHeight_ = metrics.height();
    for (std::size_t i = 0; i < figures_.size(); ++i) {
      QImage& image = figures_[i];
      image = QImage(figureWidth_, figureHeight_, QImage::Format_RGB32);
      image.fill(palette().color(QPalette::Window));
      QPainter painter(&image);
      painter.setPen(palette().color(QPalette::WindowText));
      const QChar figure = i == 10 ? QLatin1Char(':') : QChar(u'0' + static_cast<char16_t>(i));
      painter.drawText(QRect(0, 0, figureWidth_, figureHeight_), Qt::AlignLeft, QString(figure));
    }
    setAutoFillBackground(true);
  }

  void setText(const QString& text) {
    QRect changed;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (i >= text_.size() || text_[i] != text[i]) {
        changed |= figureRect(i);
      }
    }
    text_ = text;
    update(changed);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    for (qsizetype i = 0; i < text_.size(); ++i) {
      if (event->rect().intersects(figureRect(i))) {
        const QChar c = text_[i];
        const auto index = c == QLatin1Char(':') ? 10 : c.unicode() - u'0';
        painter.drawImage(figureRect(i).topLeft(), figures_[static_cast<std::size_t>(index)]);
      }
    }
  }

 private:
  QRect figureRect(qsizetype index) const {
    return QRect(10 + static_cast<int>(index) * figureWidth_, 10, figureWidth_, figureHeight_);
  }

  std::array<QImage, 11> figures_;
  int figureWidth_ = 0;
  int figureHeight_ = 0;
  QString text_;
};

}  // namespace

int main(int argc, char** argv) {
  // Read before Qt starts: a wrong mode is told without a display.
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode != QLatin1String("timer") && mode != QLatin1String("label") &&
      mode != QLatin1String("figures")) {
    std::fputs("usage: clock_anchor timer|label|figures [X]\n", stderr);
    return 2;
  }
  const int x = argc > 2 ? std::atoi(argv[2]) : 0;
  QApplication application(argc, argv);

  // Only the window the mode shows is made: the figures' images cost nothing in the others.
  std::unique_ptr<QWidget> window;
  std::function<void(const QString&)> showText;
  if (mode == QLatin1String("figures")) {
    auto clock = std::make_unique<FigureClock>();
    showText = [shown = clock.get()](const QString& text) { shown->setText(text); };
    window = std::move(clock);
  } else {
    auto label = std::make_unique<QLabel>();
    showText = [shown = label.get()](const QString& text) { shown->setText(text); };
    window = std::move(label);
  }
  window->setWindowFlags(Qt::ToolTip);
  window->setGeometry(x, 700, 100, 40);
  showText(clockText(0));
  window->show();

  QElapsedTimer started;
  started.start();
  qint64 shown = 0;
  QTimer timer;
  if (mode == QLatin1String("timer")) {
    QObject::connect(&timer, &QTimer::timeout, [] {});
  } else {
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const qint64 seconds = started.elapsed() / 1000;
      if (seconds != shown) {
        shown = seconds;
        showText(clockText(seconds));
      }
    });
  }
  timer.start(800);
  return QApplication::exec();
}
