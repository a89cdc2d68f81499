#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// A button that is transparent until the pointer is over the rectangle it had when made,
// as the program's hover buttons are. Registered as class "HoverButton".
class HoverButton final : public platform::ui::Button {
 public:
  explicit HoverButton(const platform::ui::Coder& coder);
  void mouseEntered(const platform::ui::Event& event) override;
  void mouseExited(const platform::ui::Event& event) override;
};

// The panel of the tests: artwork, two labels, a slider and buttons, loaded from an interface
// text; its actions are recorded.
class StagePanel final : public platform::ui::ViewController {
 public:
  explicit StagePanel(std::string interfaceText);

  platform::ui::TextField* artistLabel = nullptr;
  platform::ui::TextField* titleLabel = nullptr;
  platform::ui::Slider* positionSlider = nullptr;
  platform::ui::Button* playButton = nullptr;
  platform::ui::Button* hoverButton = nullptr;
  platform::ui::ImageView* artwork = nullptr;
  std::vector<std::string> actions;
  std::vector<double> seeks;  // the slider's value at each of its actions
  int appearances = 0;
  int disappearances = 0;

  void viewWillAppear() override { ++appearances; }
  void viewDidDisappear() override { ++disappearances; }

  // The panel's interface: 300 x 400 points.
  static std::string standardInterface();

 private:
  void loadView() override;
  std::string interfaceText_;
};

// A small program on the UI model, shaped like Melobar's shell: a status item whose button
// toggles a popover under an anchor view in the button, and a global monitor for left and
// right presses in other applications that closes the popover while it is shown.
class DesktopStage final : public platform::ui::Responder,
                           public platform::ui::ApplicationDelegate {
 public:
  explicit DesktopStage(std::string interfaceText = StagePanel::standardInterface());
  ~DesktopStage() override;

  void applicationDidFinishLaunching(const platform::Notification&) override {}
  void applicationWillTerminate(const platform::Notification&) override { terminated = true; }
  bool terminated = false;

  platform::ui::StatusItem& item() { return *item_; }
  platform::ui::StatusBarButton& button() { return *item_->button(); }
  platform::ui::Popover& popover() { return *popover_; }
  StagePanel& panel() { return *panel_; }
  int monitorCalls() const { return monitorCalls_; }
  std::vector<std::string> shellActions;

  void showTitle(const std::string& text);
  void showIcon(std::shared_ptr<platform::Image> icon);
  // The anchor's rectangle on the screen.
  platform::ui::Rect anchorOnScreen() const;

 private:
  void togglePopover();
  void placeAnchor();

  std::shared_ptr<platform::ui::StatusItem> item_;
  std::shared_ptr<platform::ui::View> anchor_;
  std::shared_ptr<platform::ui::Popover> popover_;
  std::shared_ptr<StagePanel> panel_;
  std::shared_ptr<platform::Object> monitor_;
  int monitorCalls_ = 0;
};

// A picture of one colour, for icons and artwork.
std::shared_ptr<platform::Image> solidImage(int width, int height, std::uint8_t red,
                                            std::uint8_t green, std::uint8_t blue,
                                            double scale = 1.0);
