#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/UrlSession.h"

namespace platform {

// A decoded picture: 8-bit RGBA pixels, row after row. `scale` is 2.0 for a @2x resource.
class PLATFORM_API Image {
 public:
  Image(int width, int height, std::vector<std::uint8_t> rgba, double scale = 1.0);

  // What decoding gave: the picture, or none; `tooLarge` when the bytes are a picture that is
  // bigger than the decoder takes (a side over 8192 pixels, or more than 16 Mpixel to hold).
  struct Decoded {
    std::shared_ptr<Image> image;
    bool tooLarge = false;
  };

  // PNG or JPEG bytes at their full size; none when the bytes are no decodable image.
  static std::shared_ptr<Image> fromData(const Bytes& data);
  // PNG or JPEG bytes scaled down while they are decoded, to fit within maxWidth x maxHeight
  // pixels (proportions kept, never enlarged; 0: no bound). Only the result and a row or two
  // of the source are held, so a huge picture shown small costs little memory. Takes a while
  // for a big picture: meant for a worker thread.
  static Decoded decode(const Bytes& data, int maxWidth, int maxHeight);
  // A picture of the program's resources by name without extension ("StatusBarButtonImage"):
  // NAME.png (and NAME@2x.png when present, preferred by backends that draw at 2x); none when
  // missing. Loaded images are cached by name.
  static std::shared_ptr<Image> named(const std::string& name);

  int width() const { return width_; }    // in pixels
  int height() const { return height_; }  // in pixels
  double scale() const { return scale_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  // The @2x variant loaded with named(), if any.
  std::shared_ptr<Image> highResolution() const { return highResolution_; }
  void setHighResolution(std::shared_ptr<Image> image) { highResolution_ = std::move(image); }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
  double scale_;
  std::shared_ptr<Image> highResolution_;
  std::string name_;
};

}  // namespace platform
