#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"

namespace platform::ui {

enum class TextAlignment { Left, Center, Right };

// A label: plain text, never interpreted as markup.
class PLATFORM_API TextField : public Control {
 public:
  explicit TextField(Rect frame = {});
  // Attributes: text, color ("gray"), size (points), bold, align (left/center/right).
  explicit TextField(const Coder& coder);
  ~TextField() override;

  const std::string& stringValue() const { return stringValue_; }
  void setStringValue(std::string value);
  // None: the default text colour.
  const std::optional<Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color);

  double fontSize() const { return fontSize_; }
  bool isBold() const { return bold_; }
  TextAlignment alignment() const { return alignment_; }

  // A click on the label sends its action, if it has one.
  void mouseDown(const Event& event) override;

  // The interface file's words: "gray", "black", "white"; "left", "center", "right".
  static std::optional<Color> parseColor(std::string_view text);
  static std::optional<TextAlignment> parseAlignment(std::string_view text);

 private:
  std::string stringValue_;
  std::optional<Color> textColor_;
  double fontSize_ = 13.0;
  bool bold_ = false;
  TextAlignment alignment_ = TextAlignment::Left;
};

}  // namespace platform::ui
