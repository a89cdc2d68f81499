#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ReaderWatch.h"
#include "platform/headless/StatusOutput.h"
#include "platform/ui/ViewPeer.h"

namespace platform::headless {

// What a status item's button shows, as a --headless run prints it.
struct StatusLine {
  std::optional<std::string> title;
  std::optional<std::string> image;
  // What the title was composed of, when the program says so and it matches the title.
  std::optional<NowPlaying> nowPlaying;
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// The one line for what a button shows, in that format, without the line feed.
std::string formatStatusLine(const StatusLine& line, StatusFormat format);

// Writes status lines to the output's stream, flushing after each one, and ends the
// application when the stream's reader has gone.
class StatusLinePrinter {
 public:
  explicit StatusLinePrinter(StatusOutput output);
  void print(const std::string& line);
  StatusFormat format() const { return output_.format; }
  bool once() const { return output_.once; }
  // Calls `print` when the once line may go out: see StatusOutput::whenReady.
  void whenReady(std::function<void()> print) const;
  // What the item's text stands for now, if the program says.
  std::optional<NowPlaying> nowPlaying() const;

 private:
  StatusOutput output_;
  std::unique_ptr<ReaderWatch> readerWatch_;
  bool broken_ = false;
};

// The headless peer of a status item's button: prints a line whenever the line for what the
// button shows differs from the last line it printed. A redraw is several calls (clear the
// title, set the image), so the line is written when the main run loop next runs, with what
// the button shows then: the steps of one redraw make one line, and a redraw that ends where
// it began makes none. Falls silent once the printer has gone (the backend that made it was
// replaced).
class StatusButtonPrinterPeer final : public ui::ViewPeer {
 public:
  StatusButtonPrinterPeer(ui::View& button, std::weak_ptr<StatusLinePrinter> printer);
  // Writes a line still pending, so that the last change before the end is not lost.
  ~StatusButtonPrinterPeer() override;
  void viewChanged(ui::View& view, ui::ViewChange change) override;

 private:
  struct State {
    std::weak_ptr<StatusLinePrinter> printer;
    StatusLine latest;                        // what the button shows now
    std::optional<NowPlaying> latestDetails;  // what the program said at the latest change
    std::optional<std::string> shown;         // the last line printed
    bool pending = false;
    // Prints the latest line when it differs from the last one printed, or in any case.
    void flush(bool always);
  };
  static StatusLine lineOf(const ui::View& button);
  std::shared_ptr<State> state_;
};

}  // namespace platform::headless
