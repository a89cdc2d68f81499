#pragma once

#include <memory>

#include "platform/Export.h"
#include "platform/Image.h"
#include "platform/ui/Control.h"

namespace platform::ui {

// Shows a picture scaled to fit, keeping its proportions; empty when it has none. A press on
// it sends its action, when it has one.
class PLATFORM_API ImageView : public Control {
 public:
  explicit ImageView(Rect frame = {});
  // Attributes: image (a resource name).
  explicit ImageView(const Coder& coder);
  ~ImageView() override;

  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);

  void mouseDown(const Event& event) override;

 private:
  std::shared_ptr<Image> image_;
};

}  // namespace platform::ui
