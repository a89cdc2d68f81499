#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "Audrix/PlayerState.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// The now-playing panel inside the popover: artwork, artist, title, position slider, two time
// labels and the previous / play-pause / next / quit buttons. While shown it refreshes on every
// update notification and posts one itself every 0.8 s. Main thread only.
class ViewController : public platform::ui::ViewController {
 public:
  using TimeParts = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // hours, min, sec

  ViewController(std::optional<std::string> nibName, const platform::ui::Bundle* bundle);
  ~ViewController() override;

  void viewWillAppear() override;
  void postUpdateNotification();
  void viewDidLoad() override;
  void viewDidDisappear() override;
  void updateInfo();
  void updateButton();
  void updateButton(PlayerState state);
  // Fills leftTime with the position and rightTime with the duration or the remaining time.
  void updateTime();

  // Actions, reached by message name: "goLeft:", "goRight:", "quit:", "positionSliderAction:",
  // "togglePlay:", "toggleRightTime:", "showPlayer:".
  void goLeft(platform::Object* sender);
  void goRight(platform::Object* sender);
  void quit(platform::Object* sender);
  void positionSliderAction(platform::Object* sender);
  void togglePlay(platform::Object* sender);
  void toggleRightTime(platform::Object* sender);
  // Brings the player's own window forward (a click on the artwork), when it says it can.
  void showPlayer(platform::Object* sender);

  // The glyphs of the play/pause button: the action a press will take.
  static const std::string playGlyph;   // U+25B6 U+FE0E
  static const std::string pauseGlyph;  // U+1F062 U+1F062

  bool rightTimeIsDurationForTesting() const { return rightTimeIsDuration; }
  const std::string& lastArtworkUrlForTesting() const { return lastArtworkUrl; }
  const std::shared_ptr<platform::Image>& defaultImageForTesting() const { return defaultImage; }
  const std::shared_ptr<platform::Timer>& timerForTesting() const { return timer; }

  // A time as the time labels write it, "01:05" or "1:02:03" (the status item's templates).
  static std::string timeString(double seconds) {
    return getTimeString(secondsToHoursMinutesSeconds(seconds));
  }

  // The time texts: exposed for the table tests of the display.
  static TimeParts secondsToHoursMinutesSecondsForTesting(double seconds) {
    return secondsToHoursMinutesSeconds(seconds);
  }
  static std::string getTimeStringForTesting(const TimeParts& tuple) {
    return getTimeString(tuple);
  }

 private:
  static TimeParts secondsToHoursMinutesSeconds(double seconds);
  static std::string getTimeString(const TimeParts& tuple);

  // Outlets: the view tree owns the controls. Any of them may be left unconnected.
  platform::ui::Slider* positionSlider = nullptr;
  platform::ui::TextField* artistLabel = nullptr;
  platform::ui::TextField* titleLabel = nullptr;
  platform::ui::Button* playerStateButton = nullptr;
  platform::ui::ImageView* artworkImageView = nullptr;
  platform::ui::TextField* leftTime = nullptr;
  platform::ui::TextField* rightTime = nullptr;
  std::string lastArtworkUrl;
  bool rightTimeIsDuration = true;
  std::shared_ptr<platform::Timer> timer;
  std::shared_ptr<platform::Image> defaultImage;
  // The address whose picture the artwork view waits for, shared with the downloads in flight:
  // a picture that arrives for any other is dropped.
  std::shared_ptr<std::string> wantedArtworkUrl = std::make_shared<std::string>();
};
