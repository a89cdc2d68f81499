/*
 * A test fixture that makes a controller and a popover, joins them on construction and closes the
 * popover before either is destroyed. The panel stays closed until a test calls open(). The typed
 * accessors and click() look controls up by identifier through control(), which throws when the
 * lookup or the type fails.
 */
#pragma once

#include <memory>
#include <string>

#include "ProgramTest.h"
#include "panel/ViewController.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"

// The now-playing panel in a popover, made from the program's interface "ViewController".
class PanelTest : public ProgramTest {
 protected:
  PanelTest() { popover->setContentViewController(controller); }
  ~PanelTest() override { popover->performClose(nullptr); }

  void open() {
    popover->showRelativeToRect(platform::ui::makeRect(0, 0, 1, 1), nullptr,
                                platform::ui::RectEdge::MinY);
  }
  void close() { popover->performClose(nullptr); }

  template <class T>
  T& control(const std::string& identifier) {
    // The cast gives null for a view of another type as well as for a null lookup, so one check
    // covers both.
    auto* view =
        dynamic_cast<T*>(platform::headless::Driver::findView(*controller->view(), identifier));
    // It throws because gtest's ASSERT macros need a function returning void, and this one must
    // return a reference.
    if (view == nullptr) {
      throw std::runtime_error("no control " + identifier + " of that kind in the panel");
    }
    return *view;
  }
  platform::ui::TextField& label(const std::string& id) {
    return control<platform::ui::TextField>(id);
  }
  platform::ui::ImageView& artwork() { return control<platform::ui::ImageView>("artwork"); }
  platform::ui::Slider& slider() { return control<platform::ui::Slider>("position"); }
  platform::ui::Button& button(const std::string& id) { return control<platform::ui::Button>(id); }
  void click(const std::string& id) {
    ASSERT_TRUE(platform::headless::Driver::click(control<platform::ui::View>(id))) << id;
  }

  // Members are built after the ProgramTest base, so the headless backend and the recording player
  // are already installed when the controller is made.
  const std::shared_ptr<ViewController> controller =
      std::make_shared<ViewController>("ViewController", nullptr);
  const std::shared_ptr<platform::ui::Popover> popover = std::make_shared<platform::ui::Popover>();
};
