/*
 * Answers the UI layer's questions about screen, bar and button sizes from fixed numbers, and
 * places popovers by arithmetic alone. A printer exists only when an output stream was given; each
 * status item's button created after that gets a peer built with that same printer. A popover
 * about to show keeps its size and only has its origin worked out.
 */
#include "platform/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstdint>

#include "StatusLinePrinter.h"
#include "platform/ui/Popover.h"
#include "platform/ui/StatusBar.h"

namespace platform::headless {

namespace {

double codePointCount(const std::string& text) {
  return static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
  }));
}

// Moves a span of `length` starting at `start` into [low, high] where it fits.
double keepInside(double start, double length, double low, double high) {
  // The lower bound is applied last, so a span longer than the range starts at low and overhangs
  // the far end.
  return std::max(low, std::min(start, high - length));
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::ostream* statusOutput)
    : HeadlessBackend([statusOutput] {
        StatusOutput output;
        output.stream = statusOutput;
        return output;
      }()) {}

HeadlessBackend::HeadlessBackend(StatusOutput statusOutput) {
  if (statusOutput.stream != nullptr) {
    printer_ = std::make_shared<StatusLinePrinter>(std::move(statusOutput));
  }
}

HeadlessBackend::~HeadlessBackend() = default;

std::string HeadlessBackend::name() const {
  return "headless";
}

ui::Rect HeadlessBackend::screenFrame() const {
  return ui::makeRect(0.0, 0.0, ScreenWidth, ScreenHeight);
}

double HeadlessBackend::statusBarThickness() const {
  return BarThickness;
}

double HeadlessBackend::statusButtonWidth(const std::string& title, const Image* image) const {
  double content = codePointCount(title) * PointsPerCodePoint;
  // The scale test keeps a zero scale out of the division; such an image adds no width.
  if (image != nullptr && image->scale() > 0.0) {
    content += image->width() / image->scale();
  }
  return content > 0.0 ? content + 2.0 * Padding : 0.0;
}

void HeadlessBackend::statusItemCreated(ui::StatusItem& item) {
  if (printer_) {
    item.button()->setPeer(std::make_unique<StatusButtonPrinterPeer>(*item.button(), printer_));
  }
}

void HeadlessBackend::popoverWillShow(ui::Popover& popover) {
  ui::Window& window = popover.window();
  window.setFrame(placePopover(popover.anchorOnScreen(), popover.preferredEdge(),
                               window.frame().size, screenFrame()));
}

void HeadlessBackend::popoverDidClose(ui::Popover&) {}

ui::Rect HeadlessBackend::placePopover(ui::Rect anchor, ui::RectEdge edge, ui::Size size,
                                       ui::Rect screen) {
  const double midX = anchor.minX() + anchor.size.width / 2.0;
  const double midY = anchor.minY() + anchor.size.height / 2.0;
  ui::Point origin;
  switch (edge) {
    case ui::RectEdge::MinY:
      // Screen y grows downwards here. An anchor at (1800, 0) of 56 x 22 has midX 1828, so a 300 x
      // 200 popover starts at (1678, 22); its right end, 1978, passes 1920, and the clamp below
      // moves x to 1620.
      origin = {midX - size.width / 2.0, anchor.maxY()};
      break;
    case ui::RectEdge::MaxY:
      origin = {midX - size.width / 2.0, anchor.minY() - size.height};
      break;
    case ui::RectEdge::MinX:
      origin = {anchor.minX() - size.width, midY - size.height / 2.0};
      break;
    case ui::RectEdge::MaxX:
      origin = {anchor.maxX(), midY - size.height / 2.0};
      break;
  }
  // Staying on screen wins over staying clear of the anchor: with MaxY and an anchor at the top
  // edge, y is raised to 0 and the popover covers the anchor.
  origin.x = keepInside(origin.x, size.width, screen.minX(), screen.maxX());
  origin.y = keepInside(origin.y, size.height, screen.minY(), screen.maxY());
  return ui::Rect{origin, size};
}

}  // namespace platform::headless
