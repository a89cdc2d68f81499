#include "StatusLinePrinter.h"

#include <ostream>

#include "JsonString.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"

namespace platform::headless {

namespace {
std::string jsonValue(const std::optional<std::string>& text) {
  return text ? jsonString(*text) : std::string("null");
}
}  // namespace

std::string formatStatusLine(const StatusLine& line) {
  return "{\"title\":" + jsonValue(line.title) + ",\"image\":" + jsonValue(line.image) + "}";
}

void StatusLinePrinter::print(const StatusLine& line) {
  out_ << formatStatusLine(line) << '\n';
  out_.flush();
}

StatusButtonPrinterPeer::StatusButtonPrinterPeer(std::weak_ptr<StatusLinePrinter> printer)
    : state_(std::make_shared<State>()) {
  state_->printer = std::move(printer);
}

StatusButtonPrinterPeer::~StatusButtonPrinterPeer() {
  if (state_->pending) {
    state_->flush();
  }
}

void StatusButtonPrinterPeer::viewChanged(ui::View& view, ui::ViewChange change) {
  const auto* button = dynamic_cast<const ui::Button*>(&view);
  if (change != ui::ViewChange::Content || button == nullptr) {
    return;
  }
  StatusLine now;
  if (!button->title().empty()) {
    now.title = button->title();
  }
  if (button->image()) {
    now.image = button->image()->name();
  }
  state_->latest = std::move(now);
  if (!state_->pending) {
    state_->pending = true;
    RunLoop::main().post([state = state_] {
      if (state->pending) {
        state->flush();
      }
    });
  }
}

void StatusButtonPrinterPeer::State::flush() {
  pending = false;
  auto out = printer.lock();
  if (out && latest != shown) {
    shown = latest;
    out->print(shown);
  }
}

}  // namespace platform::headless
