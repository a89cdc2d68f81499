#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/headless/StatusOutput.h"
#include "platform/ui/Backend.h"

namespace platform::headless {

class StatusLinePrinter;

// The UI backend without a display: every view lives in memory with its real frame, nothing is
// drawn, and tests drive the pointer through platform::headless::Driver.
//
// The screen is 1920 x 1080 points at the origin; the status bar is 22.0 points thick at its
// top edge.
//
// The text metric is fixed, so that geometry can be checked to the point. A status button's
// width is
//   8.0 points per Unicode code point of the title
//   + the image's width in points (its pixel width / its scale)
//   + 4.0 points of padding on each side,
// or 0.0 when the button shows nothing (no title and no image, or both of zero width). Code
// points are counted as the UTF-8 bytes that are not continuation bytes (10xxxxxx), so a
// malformed title is measured too, never refused. "A - B " is 6 x 8 + 8 = 56 points; a 16 x 16
// icon is 16 + 8 = 24 points, and its @1x variant counts, not the @2x one.
//
// Popovers are placed against the preferred edge of their anchor: below it for MinY (the
// anchor's bottom edge), above for MaxY, left of it for MinX, right for MaxX; centred along
// that edge and moved back inside the screen where they would leave it.
//
// With an output stream, the status items are printed there, one line per visible change of
// an item's button (title or image) in the output's format, flushed after each line. In the
// JSON format:
//   {"title":"Artist - Title ","image":null}
//   {"title":null,"image":"StatusBarButtonImage"}
// A title is null when the button has none (an empty title shows nothing); an image appears by
// its Image::name(), or "" when it has none. In the Waybar format:
//   {"text":"Artist - Title ","tooltip":"Artist\nTitle","class":"playing","alt":"playing"}
//   {"text":"♪","tooltip":"","class":"none","alt":"none"}   (the icon; "" for nothing)
// with class and alt "paused" while paused, and "none" whenever the program gives no details
// that compose the text. In the text format, the title, or an empty line.
// A line is written when the main run loop next runs after a change, with what the button
// shows then, so the several calls of one redraw (clear the title, set the image) make one
// line, and a redraw whose line is the same as the last line printed prints nothing; so a
// change of the playing state alone is a line in the Waybar format and none in the others.
// (Tests on a ManualEventLoop: advance or runPending first.)
class PLATFORM_API HeadlessBackend : public ui::UiBackend {
 public:
  static constexpr double ScreenWidth = 1920.0;
  static constexpr double ScreenHeight = 1080.0;
  static constexpr double BarThickness = 22.0;
  static constexpr double PointsPerCodePoint = 8.0;
  static constexpr double Padding = 4.0;

  // statusOutput: where status lines go; none prints nothing. Not owned; it must outlive the
  // backend and the status items made while it is installed.
  explicit HeadlessBackend(std::ostream* statusOutput = nullptr);
  explicit HeadlessBackend(StatusOutput statusOutput);
  ~HeadlessBackend() override;

  std::string name() const override;
  ui::Rect screenFrame() const override;
  double statusBarThickness() const override;
  double statusButtonWidth(const std::string& title, const Image* image) const override;

  void statusItemCreated(ui::StatusItem& item) override;
  void popoverWillShow(ui::Popover& popover) override;
  void popoverDidClose(ui::Popover& popover) override;

  // Where a popover of this size goes against the anchor (screen coordinates).
  static ui::Rect placePopover(ui::Rect anchor, ui::RectEdge edge, ui::Size size, ui::Rect screen);

 private:
  std::shared_ptr<StatusLinePrinter> printer_;
};

}  // namespace platform::headless
