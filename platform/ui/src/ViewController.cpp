/*
 * Loads a controller's view on first request and ties the controller into the responder chain. An
 * interface file that can't be found is reported and replaced by an empty view. Outlets are
 * setters kept by name, so they have to be registered before a connection by that name can
 * succeed.
 */
#include "platform/ui/ViewController.h"

#include <iostream>

#include "OutletLocation.h"
#include "ResponderChain.h"
#include "platform/Resources.h"
#include "platform/ui/InterfaceLoader.h"

namespace platform::ui {

ViewController::ViewController(std::optional<std::string> nibName, const Bundle*)
    : nibName_(std::move(nibName)) {}

ViewController::~ViewController() {
  // The view tree may outlive its controller (a window still shows it).
  if (view_) {
    // Otherwise a surviving view would still name the destroyed controller as its next responder.
    unlinkResponder(*view_, this);
  }
}

const std::shared_ptr<View>& ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) {
      view_ = std::make_shared<View>();
    }
    // The controller sits between its root view and whatever holds the view.
    Responder* above = view_->nextResponder();
    view_->setNextResponder(this);
    // A next responder set earlier is kept. Otherwise the view's former one, read before it was
    // overwritten, is taken over so that the chain goes on.
    if (nextResponder() == nullptr) {
      setNextResponder(above);
    }
    // view_ is set by now, so an override can call view() without starting a second load.
    viewDidLoad();
  }
  return view_;
}

void ViewController::viewDidLoad() {}
void ViewController::viewWillAppear() {}
void ViewController::viewDidDisappear() {}

bool ViewController::connectOutlet(const std::string& name, const std::shared_ptr<View>& view) {
  auto found = outlets_.find(name);
  if (found == outlets_.end()) {
    return false;
  }
  found->second(view);
  return true;
}

void ViewController::registerOutlet(std::string name, OutletSetter setter) {
  outlets_.insert_or_assign(std::move(name), std::move(setter));
}

void ViewController::reportOutletKindMismatch(const std::string& name) {
  const std::string& location = ScopedOutletLocation::current();
  std::cerr << (location.empty() ? std::string() : location + ": ") << "outlet \"" << name
            << "\" can't hold this kind of control (left unconnected)\n";
}

void ViewController::setView(std::shared_ptr<View> view) {
  view_ = std::move(view);
}

void ViewController::loadView() {
  if (!nibName_) {
    return;
  }
  const std::string fileName = *nibName_ + ".ui";
  const auto path = resourcePath(fileName);
  if (!path) {
    std::cerr << "interface \"" << fileName << "\" not found in " << resourceDirectory().string()
              << " (showing an empty view)\n";
    return;
  }
  view_ = InterfaceLoader::load(*path, *this);
}

}  // namespace platform::ui
