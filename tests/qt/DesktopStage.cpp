/*
 * Builds a small status item program for the tests to drive and records what reaches it. A click
 * on the item's button sends an action to the stage, which places the anchor and shows or closes
 * the popover; the popover's panel loads its widgets from an interface text. Panel actions, shell
 * actions and monitor calls end up in separate records, so a test can tell which path an event
 * took.
 */
#include "DesktopStage.h"

#include "platform/ui/Event.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/TrackingArea.h"

using namespace platform::ui;

HoverButton::HoverButton(const Coder& coder) : Button(coder) {
  addTrackingArea(std::make_shared<TrackingArea>(
      bounds(), TrackingMouseEnteredAndExited | TrackingActiveAlways, this));
  setAlphaValue(0.0);
}

void HoverButton::mouseEntered(const Event&) {
  setAlphaValue(1.0);
}
void HoverButton::mouseExited(const Event&) {
  setAlphaValue(0.0);
}

StagePanel::StagePanel(std::string interfaceText)
    : ViewController(std::string("StagePanel"), nullptr), interfaceText_(std::move(interfaceText)) {
  // These names have to match the outlet= entries of the interface text, and the action names
  // below its action= entries.
  registerOutlet("artistLabel", artistLabel);
  registerOutlet("titleLabel", titleLabel);
  registerOutlet("positionSlider", positionSlider);
  registerOutlet("playButton", playButton);
  registerOutlet("hoverButton", hoverButton);
  registerOutlet("artwork", artwork);
  for (const char* name : {"play:", "previous:", "next:", "toggleRightTime:"}) {
    // The name is captured as a pointer, which stays valid because it points to a string literal.
    registerAction(name, [this, name](platform::Object*) { actions.emplace_back(name); });
  }
  registerAction("seek:", [this](platform::Object*) {
    actions.emplace_back("seek:");
    // The value is read when the action arrives; -1.0 records a seek that came while no slider was
    // connected.
    seeks.push_back(positionSlider ? positionSlider->doubleValue() : -1.0);
  });
}

void StagePanel::loadView() {
  // The static initialiser runs once per process, so several panels share one registration, and it
  // is done before the text naming the class is loaded.
  static const bool registered = [] {
    InterfaceLoader::registerClass("HoverButton", [](const Coder& coder) {
      return std::static_pointer_cast<View>(std::make_shared<HoverButton>(coder));
    });
    return true;
  }();
  (void)registered;
  setView(InterfaceLoader::loadFromString(interfaceText_, *this, "StagePanel.ui"));
}

std::string StagePanel::standardInterface() {
  // Frames are x, y, width, height. The three buttons are centred with gaps of 10: 62 + 52 + 10 =
  // 124, 124 + 52 + 10 = 186, and 300 - 238 leaves 62 on the right as on the left.
  return R"(view id=root frame="0,0,300,400"
imageview id=artwork outlet=artwork frame="60,16,180,180"
label id=artist outlet=artistLabel frame="16,208,268,22" text="Artist" bold=true size=16 align=center
label id=title outlet=titleLabel frame="16,232,268,20" text="Title" size=13 align=center
slider id=position outlet=positionSlider frame="16,266,268,22" action="seek:"
label id=left frame="16,292,80,16" text="00:00" size=11
label id=right frame="204,292,80,16" text="03:00" size=11 align=right action="toggleRightTime:"
button id=previous frame="62,322,52,52" title="⏮︎" action="previous:"
button id=play outlet=playButton frame="124,322,52,52" title="▶︎" action="play:"
button id=next class=HoverButton outlet=hoverButton frame="186,322,52,52" title="⏭︎" action="next:"
)";
}

DesktopStage::DesktopStage(std::string interfaceText)
    : item_(StatusBar::system().statusItemWithLength(VariableStatusItemLength)),
      anchor_(std::make_shared<View>(makeRect(0, 0, 1, 1))),
      popover_(std::make_shared<Popover>()),
      panel_(std::make_shared<StagePanel>(std::move(interfaceText))) {
  Application::shared().setDelegate(this);
  registerAction("togglePopover:", [this](platform::Object*) {
    shellActions.emplace_back("togglePopover:");
    togglePopover();
  });
  // What the program's own menu entries send.
  registerAction("showPlayer:",
                 [this](platform::Object*) { shellActions.emplace_back("showPlayer:"); });
  button().setAction("togglePopover:");
  button().addSubview(anchor_);
  popover_->setContentViewController(panel_);
  monitor_ = Event::addGlobalMonitorForEventsMatchingMask(
      EventMaskLeftMouseDown | EventMaskRightMouseDown, [this](const Event&) {
        ++monitorCalls_;
        if (popover_->isShown()) {
          popover_->performClose(nullptr);
        }
      });
}

DesktopStage::~DesktopStage() {
  // The monitor's callback captures this, so it has to go before the members it uses.
  Event::removeMonitor(monitor_);
  popover_->performClose(nullptr);
  // Another stage may have become the delegate since; its registration is left alone.
  if (Application::shared().delegate() == this) {
    Application::shared().setDelegate(nullptr);
  }
}

void DesktopStage::showTitle(const std::string& text) {
  // Title and image exclude each other: showTitle drops the image and showIcon drops the title.
  item_->setTitle(text);
  button().setImage(nullptr);
}

void DesktopStage::showIcon(std::shared_ptr<platform::Image> icon) {
  item_->setTitle(std::nullopt);
  button().setImage(std::move(icon));
}

void DesktopStage::placeAnchor() {
  const Rect bounds = button().bounds();
  // One point in the middle of the button's last row: a button of 100 by 24 puts the anchor at 50,
  // 23.
  anchor_->setFrame(makeRect(bounds.size.width / 2.0, bounds.size.height - 1.0, 1.0, 1.0));
}

Rect DesktopStage::anchorOnScreen() const {
  const Point inWindow = anchor_->convertToWindow(Point{});
  return Rect{item_->window().convertToScreen(inWindow), anchor_->frame().size};
}

void DesktopStage::togglePopover() {
  if (popover_->isShown()) {
    popover_->performClose(nullptr);
    return;
  }
  // Placed at each opening, because a new title or icon may have changed the button's width since
  // the last one.
  placeAnchor();
  popover_->showRelativeToRect(anchor_->bounds(), anchor_.get(), RectEdge::MinY);
}

std::shared_ptr<platform::Image> solidImage(int width, int height, std::uint8_t red,
                                            std::uint8_t green, std::uint8_t blue, double scale) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width * height * 4));
  for (int i = 0; i < width * height; ++i) {
    // Four bytes per pixel in the order red, green, blue, alpha, with alpha at 255 for an opaque
    // picture.
    pixels.insert(pixels.end(), {red, green, blue, 255});
  }
  return std::make_shared<platform::Image>(width, height, std::move(pixels), scale);
}
