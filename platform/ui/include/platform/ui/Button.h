#pragma once

#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Image.h"
#include "platform/ui/Control.h"

namespace platform::ui {

// A push button with a title (plain text, never markup) and/or an image.
class PLATFORM_API Button : public Control {
 public:
  explicit Button(Rect frame = {});
  // Attributes: title, image (a resource name), plus those of a control.
  explicit Button(const Coder& coder);
  ~Button() override;

  const std::string& title() const { return title_; }
  virtual void setTitle(std::string title);
  const std::shared_ptr<Image>& image() const { return image_; }
  virtual void setImage(std::shared_ptr<Image> image);

  // A click by the user: sends the action when enabled.
  virtual void performClick();
  void mouseDown(const Event& event) override;

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
};

}  // namespace platform::ui
