#pragma once

#include <QObject>
#include <QPointer>

#include "platform/ui/StatusBar.h"

namespace platform::qt {

// How the desktop shows a status item: a StatusNotifierItem for the desktop's panel, or a
// window of our own that looks like a menu-bar item.
class StatusItemPresenter {
 public:
  virtual ~StatusItemPresenter() = default;
  // The button's title or image changed (its size has been recomputed).
  virtual void contentChanged() = 0;
  // The item's strip moved or changed size.
  virtual void frameChanged() = 0;
  // The popover that the item opens was shown or closed (the item looks pressed while open).
  virtual void setHighlighted(bool highlighted) = 0;
  // The native window the item shows itself in, if any (0: none).
  virtual unsigned long nativeWindow() const = 0;
};

// A presenter held by the model's peers: it is a QObject too, and may be deleted by the
// backend (when the backend goes first), after which the peers fall silent.
class PresenterHandle {
 public:
  PresenterHandle(QObject* object, StatusItemPresenter* presenter)
      : object_(object), presenter_(presenter) {}
  StatusItemPresenter* get() const { return object_ ? presenter_ : nullptr; }
  QObject* object() const { return object_; }

 private:
  QPointer<QObject> object_;
  StatusItemPresenter* presenter_;
};

// Forwards the model's changes of the item's button to the presenter.
class StatusButtonPeer final : public platform::ui::ViewPeer {
 public:
  explicit StatusButtonPeer(PresenterHandle presenter) : presenter_(std::move(presenter)) {}
  void viewChanged(platform::ui::View&, platform::ui::ViewChange change) override;

 private:
  PresenterHandle presenter_;
};

// Forwards the changes of the item's strip and owns the presenter: it lives as long as the
// status item does.
class StatusWindowPeer final : public platform::ui::ViewPeer {
 public:
  explicit StatusWindowPeer(PresenterHandle presenter) : presenter_(std::move(presenter)) {}
  ~StatusWindowPeer() override;
  void viewChanged(platform::ui::View&, platform::ui::ViewChange) override;
  StatusItemPresenter* presenter() const { return presenter_.get(); }

 private:
  PresenterHandle presenter_;
};

}  // namespace platform::qt
