#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace platform::ui {

constexpr double VariableStatusItemLength = -1.0;

class StatusItem;

// An entry the program adds to the status item's menu: its text, and the action it sends
// along the responder chain when chosen, with a StatusMenuChoice holding `argument` as sender.
// A checkable entry shows whether it is checked.
struct StatusMenuEntry {
  std::string title;
  std::string action;
  std::string argument{};
  std::optional<bool> checked{};
  bool operator==(const StatusMenuEntry&) const = default;
};

// The sender of a menu entry's action: which entry it was.
class PLATFORM_API StatusMenuChoice : public Object {
 public:
  explicit StatusMenuChoice(std::string argument) : argument_(std::move(argument)) {}
  const std::string& argument() const { return argument_; }

 private:
  std::string argument_;
};

// The button of a status item. With a variable length its width follows its content (title and
// image, measured by the backend's text metric); its height is the bar's thickness.
class PLATFORM_API StatusBarButton : public Button {
 public:
  explicit StatusBarButton(StatusItem& item);
  ~StatusBarButton() override;
  void setTitle(std::string title) override;
  void setImage(std::shared_ptr<Image> image) override;
  StatusItem& item() const { return item_; }

 private:
  StatusItem& item_;
};

class PLATFORM_API StatusItem : public Object {
 public:
  // Made by StatusBar::statusItemWithLength; on its own, an item is in no bar.
  StatusItem(double length, double thickness);
  ~StatusItem() override;

  // Always present for an item made by the status bar.
  StatusBarButton* button() const { return button_.get(); }
  // The button's title; none when it shows none (an empty title is none).
  std::optional<std::string> title() const;
  // None clears the title.
  void setTitle(std::optional<std::string> title);
  double length() const { return length_; }

  // The program's entries of the item's menu, shown between the backend's own ("Now Playing"
  // and "Quit"). A change posts menuDidChangeNotification with the item as sender.
  const std::vector<StatusMenuEntry>& menuEntries() const { return menuEntries_; }
  void setMenuEntries(std::vector<StatusMenuEntry> entries);
  static constexpr const char* menuDidChangeNotification = "StatusItemMenuDidChange";

  // The window (strip of the bar) that holds the button; placed by the status bar.
  Window& window() { return window_; }
  // Recomputes the button's size from its content (called by the button): a variable length
  // asks UiBackend::statusButtonWidth, a fixed one keeps it; the height is the bar's thickness.
  void contentChanged();

 private:
  double length_;
  double thickness_;
  Window window_;
  std::shared_ptr<StatusBarButton> button_;
  std::vector<StatusMenuEntry> menuEntries_;
};

// The desktop's status bar. Items are laid out from the right edge of the screen leftwards, in
// the order they were made, at the top of the backend's screen. The bar does not own its
// items: an item stays in the bar while its maker holds it, or until removeStatusItem.
class PLATFORM_API StatusBar {
 public:
  static StatusBar& system();
  // `length`: a fixed width in points, or VariableStatusItemLength (the width follows the
  // content). The item's window is shown and the backend told (statusItemCreated).
  std::shared_ptr<StatusItem> statusItemWithLength(double length);
  void removeStatusItem(const std::shared_ptr<StatusItem>& item);
  double thickness() const;
  // The items in the bar now, right-most first.
  std::vector<std::shared_ptr<StatusItem>> items() const;
  // Places the items' windows again (after an item's width changed).
  void layout();

 private:
  StatusBar() = default;
  std::vector<std::weak_ptr<StatusItem>> items_;
};

}  // namespace platform::ui
