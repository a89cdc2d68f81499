#include "panel/ViewController.h"

#include <cmath>
#include <cstdio>

#include "Audrix/Audrix.h"
#include "panel/ArtworkLoader.h"
#include "panel/CustomButton.h"
#include "panel/Url.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"

using platform::NotificationCenter;
using platform::Object;

const std::string ViewController::playGlyph = "\u25B6\uFE0E";
const std::string ViewController::pauseGlyph = "\U0001F062\U0001F062";

ViewController::ViewController(std::optional<std::string> nibName,
                               const platform::ui::Bundle* bundle)
    : platform::ui::ViewController(std::move(nibName), bundle) {
  // The panel's interface makes hover buttons by class name.
  CustomButton::registerWithInterfaceLoader();

  registerOutlet("positionSlider", positionSlider);
  registerOutlet("artistLabel", artistLabel);
  registerOutlet("titleLabel", titleLabel);
  registerOutlet("playerStateButton", playerStateButton);
  registerOutlet("artworkImageView", artworkImageView);
  registerOutlet("leftTime", leftTime);
  registerOutlet("rightTime", rightTime);

  registerAction("goLeft:", [this](Object* sender) { goLeft(sender); });
  registerAction("goRight:", [this](Object* sender) { goRight(sender); });
  registerAction("quit:", [this](Object* sender) { quit(sender); });
  registerAction("positionSliderAction:", [this](Object* sender) { positionSliderAction(sender); });
  registerAction("togglePlay:", [this](Object* sender) { togglePlay(sender); });
  registerAction("toggleRightTime:", [this](Object* sender) { toggleRightTime(sender); });
  registerAction("showPlayer:", [this](Object* sender) { showPlayer(sender); });
}

ViewController::~ViewController() {
  // Neither the centre nor the timer may reach a controller that is gone.
  NotificationCenter::defaultCenter().removeObserver(this);
  if (timer) {
    timer->invalidate();
  }
}

void ViewController::viewDidLoad() {
  platform::ui::ViewController::viewDidLoad();
  defaultImage = artworkImageView != nullptr ? artworkImageView->image() : nullptr;
}

void ViewController::viewWillAppear() {
  platform::ui::ViewController::viewWillAppear();
  updateInfo();
  NotificationCenter::defaultCenter().addObserver(
      this, InternalNotification::key(), [this](const platform::Notification&) { updateInfo(); });
  timer = platform::Timer::scheduledTimer(
      0.8, [this] { postUpdateNotification(); }, true);
}

void ViewController::viewDidDisappear() {
  platform::ui::ViewController::viewDidDisappear();
  NotificationCenter::defaultCenter().removeObserver(this);
  if (timer) {
    timer->invalidate();
  }
}

void ViewController::postUpdateNotification() {
  NotificationCenter::defaultCenter().post(InternalNotification::key(), this);
}

void ViewController::updateInfo() {
  const std::shared_ptr<Track> track = Audrix::currentTrack();

  if (std::optional<std::string> address = track->artworkUrl();
      address && *address != lastArtworkUrl) {
    // Downloads still in flight for an earlier address are not wanted any more.
    *wantedArtworkUrl = address->size() > maxArtworkAddressBytes ? std::string() : *address;
    if (address->size() > maxArtworkAddressBytes) {
      // Remembered like any other, so the line comes once per address.
      std::fprintf(stderr,
                   "melobar: the artwork address is %zu bytes long, over 1 MiB: not loaded\n",
                   address->size());
      if (artworkImageView != nullptr) {
        artworkImageView->setImage(defaultImage);
      }
    } else if (const std::optional<Url> url = Url::fromString(*address); url && artworkImageView) {
      // An address that is no URL is remembered all the same, so it is not tried on every
      // tick; the picture stays as it is.
      ArtworkDownload download;
      download.stillWanted = [wanted = wantedArtworkUrl, address = *address] {
        return *wanted == address;
      };
      download.tooLargeImage = defaultImage;
      downloadImage(
          std::static_pointer_cast<platform::ui::ImageView>(artworkImageView->shared_from_this()),
          *url, std::move(download));
    }
    lastArtworkUrl = std::move(*address);
  }

  if (!track->artworkUrl()) {
    if (artworkImageView != nullptr) {
      artworkImageView->setImage(defaultImage);
    }
    // Forgotten, so the same artwork after a track without any is loaded again, and a
    // download still in flight doesn't cover the placeholder.
    lastArtworkUrl.clear();
    wantedArtworkUrl->clear();
  }

  // The answer is handed on, not copied: a title can be megabytes, and the label only compares
  // it with what it shows.
  const auto showText = [](platform::ui::TextField* label, std::optional<std::string> text,
                           const char* placeholder) {
    if (label == nullptr) {
      return;
    }
    if (text) {
      label->setStringValue(std::move(*text));
      label->setTextColor(std::nullopt);
    } else {
      label->setStringValue(placeholder);
      label->setTextColor(platform::ui::Color::gray());
    }
  };
  showText(artistLabel, track->artist(), "Artist");
  showText(titleLabel, track->title(), "Title");

  const double percent = std::floor(track->positionPercentage() * 100.0);
  if (positionSlider != nullptr) {
    positionSlider->setDoubleValue(std::isfinite(percent) ? percent : 0.0);
  }

  updateTime();
  updateButton();
}

void ViewController::updateButton() {
  updateButton(Audrix::playerState());
}

void ViewController::updateButton(PlayerState state) {
  if (playerStateButton == nullptr) {
    return;
  }
  const bool paused = state == PlayerState::paused;
  playerStateButton->setTitle(paused ? playGlyph : pauseGlyph);
  // A screen reader hears the action a press takes, as the glyph shows it.
  playerStateButton->setAccessibilityLabel(paused ? "Play" : "Pause");
}

void ViewController::goLeft(Object*) {
  Audrix::playPrevious();
}

void ViewController::goRight(Object*) {
  Audrix::playNext();
}

void ViewController::quit(Object* sender) {
  platform::ui::Application::shared().terminate(sender);
}

void ViewController::positionSliderAction(Object*) {
  if (positionSlider == nullptr) {
    return;
  }
  Audrix::currentTrack()->setPositionPercentage(positionSlider->doubleValue() / 100.0);
}

void ViewController::togglePlay(Object*) {
  switch (Audrix::playerState()) {
    case PlayerState::paused:
      Audrix::setPlayerState(PlayerState::playing);
      break;
    case PlayerState::playing:
      Audrix::setPlayerState(PlayerState::paused);
      break;
  }
}

void ViewController::showPlayer(Object*) {
  if (Audrix::playerCanRaise()) {
    Audrix::raisePlayer();
  }
}

void ViewController::toggleRightTime(Object*) {
  rightTimeIsDuration = !rightTimeIsDuration;
  updateTime();
}
