#pragma once

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <vector>

namespace platform::qt {

// Repaints asked for while a batch is open are drawn when the outermost batch closes, at once,
// instead of in another turn of the event loop: an update posts an event, and a posted event
// wakes the loop once more. A timer's tick that changes the clock then costs one wake-up and
// one flush to the display. Several widgets of one window are still left to the loop, which
// draws them in one flush. Outside a batch a request is an ordinary update. Main thread only.
class RepaintBatch {
 public:
  RepaintBatch();
  ~RepaintBatch();
  RepaintBatch(const RepaintBatch&) = delete;
  RepaintBatch& operator=(const RepaintBatch&) = delete;

  // `region` of `widget`, in the widget's coordinates, to be drawn again.
  static void request(QWidget& widget, const QRegion& region);

  // A loop run inside a batch (a nested one) draws as it goes: what is pending is drawn and
  // the batch set aside until the loop ends.
  class Pause {
   public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    int depth_;
  };

 private:
  static void drawPending();
  struct Pending {
    QPointer<QWidget> widget;
    QRegion region;
  };
  static int depth_;
  static std::vector<Pending> pending_;
};

}  // namespace platform::qt
