#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/ui/Coder.h"
#include "platform/ui/View.h"

namespace platform::ui {

class ViewController;

// Reads an interface file (NAME.ui): a small declarative text, one control per line,
//   KIND [key=value ...]      values may be "quoted strings" with \" and \\ escapes
// The first line's view is the root; the others become its subviews in order (a "parent=ID"
// attribute nests a control in another). Keys: id, class, frame="x,y,w,h", outlet, action
// (message name), and the kind's own attributes (see each control's Coder constructor).
// Unknown outlet or action names are reported on standard error and left unconnected.
class PLATFORM_API InterfaceLoader {
 public:
  using Factory = std::function<std::shared_ptr<View>(const Coder&)>;

  // Classes the program adds (e.g. "CustomButton"), made with their coder constructor.
  static void registerClass(const std::string& className, Factory factory);

  // Builds the tree and connects it to `owner`. None when the file can't be read or parsed
  // (the reason goes to standard error).
  static std::shared_ptr<View> load(const std::filesystem::path& file, ViewController& owner);
  static std::shared_ptr<View> loadFromString(const std::string& text, ViewController& owner,
                                              const std::string& sourceName = "<string>");
};

}  // namespace platform::ui
