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

// Reads an interface file (NAME.ui among the program's resources; docs/interface-files.md has
// an example). The text is UTF-8, one control per line:
//
//   KIND key=value key="quoted value" ...      # a comment runs to the end of the line
//
// Blank lines and lines starting with # are skipped. A bare value runs to the next space and
// holds no quote; a quoted value may hold spaces and the escapes \" \\ \n \t. No key may
// appear twice on a line.
//
// The first control is the root view of the tree; every other control becomes a subview of the
// root, in file order, unless "parent=ID" puts it into an earlier control with that id (at
// most 32 levels deep). At most 1024 controls, files up to 1 MiB.
//
// Kinds and their keys (every kind also takes the common keys):
//   common     id=NAME  class=NAME  parent=ID  outlet=NAME  frame="x,y,w,h"  alpha=0..1
//              hidden=FLAG
//   view       (nothing more)                                            -> View
//   button     title=TEXT image=RESOURCE action=MESSAGE enabled=FLAG     -> Button
//   label      text=TEXT color=gray|black|white size=POINTS bold=FLAG
//              align=left|center|right action=MESSAGE enabled=FLAG       -> TextField
//   slider     min=N max=N value=N action=MESSAGE enabled=FLAG           -> Slider (0..100)
//   imageview  image=RESOURCE                                            -> ImageView
// NAME: a letter or _, then letters, digits, _. MESSAGE: a NAME that may hold colons
// ("togglePlay:"). FLAG: true/false, yes/no, 1/0. Frames are in points in the parent's
// coordinates, origin top-left; width and height at least 0. RESOURCE: an image of the
// program's resources by name (Image::named): path components of letters, digits, _ - and .,
// never . or .. alone.
//
// class=NAME makes the control with a class registered under that name (registerClass) in
// place of the kind's platform class; it must be of the kind's class or derived from it.
//
// Connections, made only once the whole tree has been built: outlet=NAME hands the view to the
// owner's outlet of that name (ViewController::connectOutlet); action=MESSAGE makes the owner
// the control's target for that action. An outlet or action that the owner doesn't have, and
// an image resource that doesn't exist, are reported on standard error as
//   ViewController.ui:12: unknown outlet "fooLabel" (left unconnected)
// and left out; loading goes on. Anything else wrong (an unknown kind, key or class, a
// malformed line or value, a parent that is not an earlier id, an id given twice) fails the
// load with one message "FILE:LINE: what is wrong" on standard error.
class PLATFORM_API InterfaceLoader {
 public:
  using Factory = std::function<std::shared_ptr<View>(const Coder&)>;

  // Classes the program adds (e.g. "CustomButton"), made with their coder constructor. Main
  // thread only, like loading.
  static void registerClass(const std::string& className, Factory factory);

  // Builds the tree and connects it to `owner`. None when the file can't be read or parsed
  // (the reason goes to standard error).
  static std::shared_ptr<View> load(const std::filesystem::path& file, ViewController& owner);
  static std::shared_ptr<View> loadFromString(const std::string& text, ViewController& owner,
                                              const std::string& sourceName = "<string>");
};

}  // namespace platform::ui
