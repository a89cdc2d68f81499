#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Image.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class StatusItem;
class Popover;
class Window;

// A command that another process may send to this instance of the program, by name.
struct InstanceCommand {
  std::string name;
  std::function<void()> perform;  // on the main thread
  // Instead of perform, for a command that takes one text: none when done, else the reason
  // it is refused, which the sender is told.
  std::function<std::optional<std::string>(const std::string&)> performWithText{};
};

enum class InstanceClaim {
  Claimed,         // this instance is the one; the commands arrive from now on
  AlreadyRunning,  // another instance has the name
  Unavailable,     // nothing to claim it on (no session bus, or a backend without commands)
  Pending,         // the bus has not answered yet: the outcome comes later
};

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

  // Makes this the one instance known by `name` (a well-known session bus name) while the
  // backend lives, and runs a command whenever another process sends it. A popover shown
  // while such a command runs opens at the pointer, since no item was clicked. The bus is
  // given a short while to answer; after that the claim returns Pending, and `later` runs
  // once (on the main thread) with the outcome when it is known. By default (the headless
  // backend) nothing is claimed.
  virtual InstanceClaim claimInstance(const std::string& name,
                                      std::vector<InstanceCommand> commands,
                                      std::function<void(InstanceClaim)> later);
  // Whether status items have a menu the user opens (StatusItem::menuEntries shows there). By
  // default (headless) none: what only a menu would show need not be asked for.
  virtual bool statusItemsHaveMenus() const;
};

PLATFORM_API void installUiBackend(std::unique_ptr<UiBackend> backend);
// The installed backend. Throws std::logic_error when none was installed: every status item,
// popover and measurement needs one, so using the model without one is a programming error.
PLATFORM_API UiBackend& uiBackend();

}  // namespace platform::ui
