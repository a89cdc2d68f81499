#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Export.h"
#include "platform/Image.h"

namespace platform {

// One desktop notification: a summary line, a body and at most one picture.
struct DesktopNotice {
  std::string summary;
  std::string body;  // plain text
  // A picture the notification server reads itself: a file: URL.
  std::optional<std::string> imagePath;
  // Or the picture's pixels, for artwork that is no file of its own (downloaded, data:).
  std::shared_ptr<const Image> image;
};

// Shows desktop notifications; each one takes the place of the one it showed before, so a run
// has at most one on screen. show() never waits for the server.
class PLATFORM_API DesktopNotifier {
 public:
  virtual ~DesktopNotifier();
  virtual void show(DesktopNotice notice) = 0;
};

}  // namespace platform
