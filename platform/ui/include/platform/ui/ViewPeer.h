#pragma once

#include "platform/Export.h"

namespace platform::ui {

class View;

// What changed on a view, for the backend that draws it.
enum class ViewChange { Frame, Alpha, Hidden, Subviews, Content, Layer };

// A backend's counterpart of a view (a widget, say). The view tells it of every real change,
// never of a value set again unchanged, so a refresh that finds nothing new costs it nothing. The
// headless backend gives one only to status buttons whose lines it prints. Peers are owned by
// their view.
class PLATFORM_API ViewPeer {
 public:
  virtual ~ViewPeer();
  virtual void viewChanged(View& view, ViewChange change) = 0;
};

}  // namespace platform::ui
