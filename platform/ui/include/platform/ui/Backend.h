#pragma once

#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Image.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class StatusItem;
class Popover;
class Window;

// What a UI backend provides: measuring text, the screen, and the realisation of top-level
// surfaces. Installed by main() or a test; there is no default.
class PLATFORM_API UiBackend {
 public:
  virtual ~UiBackend();

  virtual std::string name() const = 0;
  virtual Rect screenFrame() const = 0;
  virtual double statusBarThickness() const = 0;
  // The width, in points, of a status item's button showing this title and/or image.
  virtual double statusButtonWidth(const std::string& title, const Image* image) const = 0;

  // Top-level surfaces came into being or changed; the backend gives them peers and shows them.
  virtual void statusItemCreated(StatusItem& item) = 0;
  virtual void popoverWillShow(Popover& popover) = 0;
  virtual void popoverDidClose(Popover& popover) = 0;
};

PLATFORM_API void installUiBackend(std::unique_ptr<UiBackend> backend);
// The installed backend. Throws std::logic_error when none was installed: every status item,
// popover and measurement needs one, so using the model without one is a programming error.
PLATFORM_API UiBackend& uiBackend();

}  // namespace platform::ui
