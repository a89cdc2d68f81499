/*
 * Builds a text field from a frame or from coded attributes, and reports changes of text or colour
 * as content changes. The decoding constructor writes the members directly, so it sends no notice;
 * the setters compare first and notify on a real difference. Colour and alignment names must match
 * exactly, and an unknown one yields no value.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Coder.h"

namespace platform::ui {

std::optional<Color> TextField::parseColor(std::string_view text) {
  if (text == "gray") {
    return Color::gray();
  }
  if (text == "black") {
    return Color{0.0, 0.0, 0.0, 1.0};
  }
  if (text == "white") {
    return Color{1.0, 1.0, 1.0, 1.0};
  }
  return std::nullopt;
}

std::optional<TextAlignment> TextField::parseAlignment(std::string_view text) {
  if (text == "left") {
    return TextAlignment::Left;
  }
  if (text == "center") {
    return TextAlignment::Center;
  }
  if (text == "right") {
    return TextAlignment::Right;
  }
  return std::nullopt;
}

TextField::TextField(Rect frame) : Control(frame) {}

TextField::TextField(const Coder& coder) : Control(coder) {
  stringValue_ = coder.string("text").value_or("");
  if (auto color = coder.string("color")) {
    textColor_ = parseColor(*color);
  }
  // A size that is missing, zero or negative keeps the member's initial value.
  if (auto size = coder.number("size"); size && *size > 0.0) {
    fontSize_ = *size;
  }
  bold_ = coder.flag("bold");
  // An unknown alignment such as "middle" becomes left.
  if (auto align = coder.string("align")) {
    alignment_ = parseAlignment(*align).value_or(TextAlignment::Left);
  }
}

TextField::~TextField() = default;

void TextField::setStringValue(std::string value) {
  if (value == stringValue_) {
    return;
  }
  stringValue_ = std::move(value);
  notify(ViewChange::Content);
}

void TextField::setTextColor(std::optional<Color> color) {
  if (color == textColor_) {
    return;
  }
  textColor_ = color;
  notify(ViewChange::Content);
}

void TextField::mouseDown(const Event&) {
  if (!action().empty()) {
    sendAction();
  }
}

}  // namespace platform::ui
