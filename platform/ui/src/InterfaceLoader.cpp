/*
 * Builds a view tree from interface text and wires it to its controller. load reads the file and
 * passes its text to loadFromString, which parses it, lets build create and nest the views, and
 * then lets connect attach outlets and actions. Problems with the structure give a null result,
 * while a missing image, outlet or action is only reported and the tree is still returned. Custom
 * classes must be registered before the text that names them is loaded.
 */
#include "platform/ui/InterfaceLoader.h"

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "InterfaceParser.h"
#include "InterfaceSchema.h"
#include "OutletLocation.h"
#include "platform/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {

// Big enough for any panel, small enough that a broken file can't exhaust the stack or memory.
constexpr std::size_t MaxControls = 1024;
constexpr int MaxDepth = 32;
constexpr std::uintmax_t MaxFileSize = 1 << 20;

// A local static is made on first use, so registerClass also works from the initializers of other
// translation units, whatever order they run in.
std::map<std::string, InterfaceLoader::Factory>& registry() {
  static std::map<std::string, InterfaceLoader::Factory> factories;
  return factories;
}

std::shared_ptr<View> makePlatformView(const Coder& coder) {
  const std::string& kind = coder.kind();
  if (kind == "button") {
    return std::make_shared<Button>(coder);
  }
  if (kind == "label") {
    return std::make_shared<TextField>(coder);
  }
  if (kind == "slider") {
    return std::make_shared<Slider>(coder);
  }
  if (kind == "imageview") {
    return std::make_shared<ImageView>(coder);
  }
  return std::make_shared<View>(coder);
}

// Checks a custom class against the entry's kind, since its factory may return any view. A
// subclass passes, and so does any view for a kind not listed here.
bool fitsKind(const View& view, const std::string& kind) {
  if (kind == "button") {
    return dynamic_cast<const Button*>(&view) != nullptr;
  }
  if (kind == "label") {
    return dynamic_cast<const TextField*>(&view) != nullptr;
  }
  if (kind == "slider") {
    return dynamic_cast<const Slider*>(&view) != nullptr;
  }
  if (kind == "imageview") {
    return dynamic_cast<const ImageView*>(&view) != nullptr;
  }
  return true;
}

struct Built {
  // Points into the parsed entries, which must stay alive and unmoved until connect has finished.
  const InterfaceEntry* entry;
  std::shared_ptr<View> view;
  int depth;
};

class Diagnostics {
 public:
  explicit Diagnostics(const std::string& sourceName) : sourceName_(sourceName) {}
  std::string location(int line) const { return sourceName_ + ':' + std::to_string(line); }
  void report(int line, const std::string& message) const {
    std::cerr << location(line) << ": " << message << '\n';
  }

 private:
  // A reference, not a copy: the name given to the constructor must outlive this object.
  const std::string& sourceName_;
};

// Makes every view and nests them; none (with the reason reported) at the first problem.
std::optional<std::vector<Built>> build(const std::vector<InterfaceEntry>& entries,
                                        const Diagnostics& diagnostics) {
  std::vector<Built> built;
  std::map<std::string, std::size_t> byId;
  for (const auto& entry : entries) {
    // Returns nullopt so that one "return fail(...)" both reports the problem at this entry's line
    // and leaves build.
    const auto fail = [&](const std::string& message) {
      diagnostics.report(entry.line, message);
      return std::nullopt;
    };
    if (auto problem = checkEntry(entry)) {
      return fail(*problem);
    }
    const Coder coder(entry.kind, entry.attributes);
    std::shared_ptr<View> view;
    if (auto className = coder.className()) {
      auto found = registry().find(*className);
      if (found == registry().end()) {
        return fail("unknown class \"" + *className + "\"");
      }
      view = found->second(coder);
      if (!view) {
        return fail("class \"" + *className + "\" made no view");
      }
      if (!fitsKind(*view, entry.kind)) {
        return fail("class \"" + *className + "\" is no " + entry.kind);
      }
    } else {
      view = makePlatformView(coder);
    }
    int depth = 0;
    if (auto parent = coder.string("parent")) {
      if (built.empty()) {
        return fail("the root control can't have a parent");
      }
      // Only earlier entries are in byId, and an entry's own id is added further down, so a
      // control can't be its own parent and the nesting can't form a cycle.
      auto found = byId.find(*parent);
      if (found == byId.end()) {
        return fail("parent \"" + *parent + "\" is not the id of an earlier control");
      }
      // The root has depth 0 and its children 1. A child of a control at depth 31 gets 32 and is
      // accepted; one level further gives 33 and fails.
      depth = built[found->second].depth + 1;
      if (depth > MaxDepth) {
        return fail("controls nested too deeply");
      }
      // A control without a parent attribute goes directly under the root, in the branch below.
      built[found->second].view->addSubview(view);
    } else if (!built.empty()) {
      depth = 1;
      built.front().view->addSubview(view);
    }
    if (auto id = coder.string("id")) {
      // built.size() is the index this view gets from the push_back below, so nothing may be
      // appended to built in between. emplace leaves an existing id alone and reports it through
      // second.
      if (!byId.emplace(*id, built.size()).second) {
        return fail("id \"" + *id + "\" given twice");
      }
    }
    // Only a warning: unlike the checks above, it doesn't stop the build.
    if (auto image = coder.string("image"); image && !Image::named(*image)) {
      diagnostics.report(entry.line, "no image named \"" + *image + "\" (left empty)");
    }
    built.push_back(Built{&entry, std::move(view), depth});
  }
  if (built.empty()) {
    diagnostics.report(0, "no controls");
    return std::nullopt;
  }
  return built;
}

// Only a tree that was built completely is connected, so no outlet can point into a tree that
// is thrown away.
void connect(const std::vector<Built>& built, ViewController& owner,
             const Diagnostics& diagnostics) {
  for (const auto& [entry, view, depth] : built) {
    const Coder coder(entry->kind, entry->attributes);
    if (auto outlet = coder.string("outlet")) {
      // Named so that it lives through connectOutlet, where a setter that finds the wrong kind of
      // view can report this line.
      const ScopedOutletLocation location(diagnostics.location(entry->line));
      if (!owner.connectOutlet(*outlet, view)) {
        diagnostics.report(entry->line, "unknown outlet \"" + *outlet + "\" (left unconnected)");
      }
    }
    if (auto action = coder.string("action")) {
      auto* control = dynamic_cast<Control*>(view.get());
      if (control == nullptr) {
        diagnostics.report(entry->line, "action \"" + *action + "\" on a view that sends none");
      } else if (!owner.respondsToAction(*action)) {
        diagnostics.report(entry->line, "unknown action \"" + *action + "\" (left unconnected)");
      } else {
        control->setTarget(&owner);
        control->setAction(*action);
      }
    }
  }
}

}  // namespace

void InterfaceLoader::registerClass(const std::string& className, Factory factory) {
  // A later registration under the same name replaces the earlier one.
  registry().insert_or_assign(className, std::move(factory));
}

std::shared_ptr<View> InterfaceLoader::load(const std::filesystem::path& file,
                                            ViewController& owner) {
  const std::string sourceName = file.filename().string();
  std::error_code error;
  // The error_code form reports a missing file through error instead of throwing. The size is
  // checked before any content is read; the limit of 1 << 20 bytes prints as 1024 KiB.
  const auto size = std::filesystem::file_size(file, error);
  if (error) {
    std::cerr << "cannot read interface " << file.string() << ": " << error.message() << '\n';
    return nullptr;
  }
  if (size > MaxFileSize) {
    std::cerr << "cannot read interface " << file.string() << ": larger than " << MaxFileSize / 1024
              << " KiB\n";
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read interface " << file.string() << '\n';
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return loadFromString(text.str(), owner, sourceName);
}

std::shared_ptr<View> InterfaceLoader::loadFromString(const std::string& text,
                                                      ViewController& owner,
                                                      const std::string& sourceName) {
  const Diagnostics diagnostics(sourceName);
  const ParsedInterface parsed = parseInterface(text);
  if (parsed.error) {
    diagnostics.report(parsed.error->line, parsed.error->message);
    return nullptr;
  }
  if (parsed.entries.size() > MaxControls) {
    // Index 1024 is the 1025th entry, the first one over the limit, so the message points at its
    // line.
    diagnostics.report(parsed.entries[MaxControls].line, "more than 1024 controls");
    return nullptr;
  }
  auto built = build(parsed.entries, diagnostics);
  if (!built) {
    return nullptr;
  }
  connect(*built, owner, diagnostics);
  // The first entry is the root, and it holds the others as subviews, so they stay alive after
  // built is gone.
  return built->front().view;
}

}  // namespace platform::ui
