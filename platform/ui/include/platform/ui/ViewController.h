#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Export.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A resource bundle; none means the program's own resources.
class Bundle;

// Controls a view tree loaded from a named interface file (NAME.ui among the resources). The
// loader connects the file's outlets to the controller by name and binds the controls'
// actions to the controller as target.
class PLATFORM_API ViewController : public Responder {
 public:
  ViewController(std::optional<std::string> nibName, const Bundle* bundle);
  ~ViewController() override;

  const std::optional<std::string>& nibName() const { return nibName_; }

  // Loads the view on first use, makes the controller the root view's next responder, then
  // runs viewDidLoad. Never none.
  const std::shared_ptr<View>& view();

  virtual void viewDidLoad();
  virtual void viewWillAppear();
  virtual void viewDidDisappear();

  // The loader's side of outlets: connects the view to the outlet of that name; false when the
  // controller has no such outlet.
  bool connectOutlet(const std::string& name, const std::shared_ptr<View>& view);

 protected:
  using OutletSetter = std::function<void(const std::shared_ptr<View>&)>;
  // Subclasses list their outlets by name. The setter gets the view (it may check its kind).
  void registerOutlet(std::string name, OutletSetter setter);
  // Typed form for a non-owning outlet field (the view tree owns the control): connects when
  // the view is a T, reports a kind mismatch on standard error otherwise (with the interface
  // file's line when the loader is connecting).
  template <class T>
  void registerOutlet(const std::string& name, T*& field) {
    registerOutlet(name, [&field, name](const std::shared_ptr<View>& view) {
      if (auto* typed = dynamic_cast<T*>(view.get())) {
        field = typed;
      } else {
        reportOutletKindMismatch(name);
      }
    });
  }
  static void reportOutletKindMismatch(const std::string& name);

 protected:
  // For a loadView of a subclass: the root view it made.
  void setView(std::shared_ptr<View> view);

 private:
  // Loads "<nibName>.ui" from the program's resources (platform::resourcePath) through the
  // InterfaceLoader. A missing or broken file: a message on standard error and an empty view.
  virtual void loadView();
  std::optional<std::string> nibName_;
  std::shared_ptr<View> view_;
  std::map<std::string, OutletSetter> outlets_;
};

}  // namespace platform::ui
