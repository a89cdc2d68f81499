#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

// One entry of an interface file, as the interface loader decoded it: the control's kind, its
// class, frame and attributes. Views made from an interface take their set-up from it.
class PLATFORM_API Coder {
 public:
  Coder(std::string kind, std::map<std::string, std::string> attributes);

  const std::string& kind() const { return kind_; }  // "view", "button", "label", ...
  // The class to make ("CustomButton"); the kind's platform class when not given.
  std::optional<std::string> className() const { return string("class"); }
  Rect frame() const;

  std::optional<std::string> string(const std::string& key) const;
  std::optional<double> number(const std::string& key) const;
  bool flag(const std::string& key) const;  // "true"/"yes"/"1"
  const std::map<std::string, std::string>& attributes() const { return attributes_; }

  // "x,y,w,h" in points (spaces allowed around the numbers); none unless four finite numbers
  // with a width and height of at least 0.
  static std::optional<Rect> parseFrame(std::string_view text);

 private:
  std::string kind_;
  std::map<std::string, std::string> attributes_;
};

}  // namespace platform::ui
