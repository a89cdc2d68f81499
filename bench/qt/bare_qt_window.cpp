// A bare Qt Widgets window of the status item's size, shown until the process is stopped:
// what any Qt Widgets program costs before it does anything.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel window(QStringLiteral("Artist - Title "));
  window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  window.setGeometry(1000, 0, 180, 22);
  window.show();
  return QApplication::exec();
}
