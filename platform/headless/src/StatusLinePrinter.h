#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewPeer.h"

namespace platform::headless {

// What a status item's button shows, as a --headless run prints it.
struct StatusLine {
  std::optional<std::string> title;
  std::optional<std::string> image;
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// The one JSON line for what a button shows, without the line feed.
std::string formatStatusLine(const StatusLine& line);

// Writes status lines to a stream, flushing after each one.
class StatusLinePrinter {
 public:
  explicit StatusLinePrinter(std::ostream& out) : out_(out) {}
  void print(const StatusLine& line);

 private:
  std::ostream& out_;
};

// The headless peer of a status item's button: prints a line whenever what the button shows
// differs from the last line it printed. A redraw is several calls (clear the title, set the
// image), so the line is written when the main run loop next runs, with what the button shows
// then: the steps of one redraw make one line, and a redraw that ends where it began makes
// none. Falls silent once the printer has gone (the backend that made it was replaced).
class StatusButtonPrinterPeer final : public ui::ViewPeer {
 public:
  explicit StatusButtonPrinterPeer(std::weak_ptr<StatusLinePrinter> printer);
  // Writes a line still pending, so that the last change before the end is not lost.
  ~StatusButtonPrinterPeer() override;
  void viewChanged(ui::View& view, ui::ViewChange change) override;

 private:
  struct State {
    std::weak_ptr<StatusLinePrinter> printer;
    StatusLine latest;  // what the button shows now
    StatusLine shown;   // the last line printed; an empty item shows nothing
    bool pending = false;
    void flush();
  };
  std::shared_ptr<State> state_;
};

}  // namespace platform::headless
