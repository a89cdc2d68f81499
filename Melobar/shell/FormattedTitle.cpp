// The status item's text under --text-format and --max-length.

#include "Audrix/Audrix.h"
#include "panel/ViewController.h"
#include "shell/AppDelegate.h"

std::string AppDelegate::fitted(std::string text) const {
  if (!titleFormat.maxLength) {
    return text;
  }
  return elidedText(text, *titleFormat.maxLength);
}

// As the item's own text, but shown whenever the player gives a title or an artist: a template
// need not name the artist, and players that give a title alone (streams, browser tabs) are
// what a bar's template is most often for. Only the fields the template names are asked of the
// player, after the state, the artist and the title.
void AppDelegate::updateFormattedTitle(PlayerState state, const std::shared_ptr<Track>& track,
                                       const std::optional<std::string>& artist) {
  const std::optional<std::string> title = track->title();
  const TextTemplate& format = *titleFormat.text;
  std::string text;
  if (artist || title) {
    TextFields fields;
    fields.artist = artist.value_or("");
    fields.title = title.value_or("");
    if (format.uses(TextField::Album)) {
      fields.album = track->album().value_or("");
    }
    if (format.uses(TextField::Status)) {
      fields.status = state == PlayerState::playing ? "playing" : "paused";
    }
    if (format.uses(TextField::Position)) {
      fields.position = ViewController::timeString(track->position());
    }
    if (format.uses(TextField::Length)) {
      // 0.0 is the bridge's "no usable answer": a stream has no length to show.
      const double duration = track->duration();
      fields.length = duration > 0.0 ? ViewController::timeString(duration) : std::string();
    }
    if (format.uses(TextField::Player)) {
      fields.player = Audrix::followedPlayer().value_or("");
    }
    text = fitted(format.render(fields));
  }
  if (text.empty()) {
    // No track, or a template of fields the player leaves empty: an item that shows nothing
    // could not be found to click on.
    statusItem->setTitle(std::nullopt);
    if (auto* button = statusItem->button()) {
      button->setImage(icon);
    }
    lastText.clear();
    lastTitle.clear();
    lastArtist.clear();
    lastState = PlayerState::playing;
    return;
  }
  // The artist, title and state count too: a bar's tool tip and class are made of them.
  if (lastText == text && lastTitle == title.value_or("") && lastArtist == artist.value_or("") &&
      lastState == state) {
    return;
  }
  statusItem->setTitle(text);
  lastText = std::move(text);
  lastArtist = artist.value_or("");
  lastTitle = title.value_or("");
  lastState = state;
  if (auto* button = statusItem->button()) {
    button->setImage(nullptr);
  }
}
