#include "platform/DemoPlayer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/Resources.h"

namespace platform {

namespace {

// How close to the end of a track counts as the end, so that a timer firing exactly on time
// is never taken for one that came a hair early.
constexpr double kEndTolerance = 1e-6;
constexpr std::int64_t kShortestTrackMilliseconds = 1000;
// The player's answer to a request it cannot carry out.
constexpr std::int64_t kNotUnderstood = -1708;
constexpr std::int64_t kNoSuchPlayer = -1728;

std::string decimalText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_not_of("-0123456789") == std::string::npos) {
    text += ".0";  // a whole number still reads as a decimal
  }
  return text;
}

std::string integerText(std::int64_t value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A file address: every byte but the unreserved ones and the separators is percent-encoded.
std::string fileUrl(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : path.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    }
  }
  return url;
}

}  // namespace

DemoPlayer::DemoPlayer(Clock clock, std::vector<DemoTrack> playlist)
    : clock_(clock ? std::move(clock) : Clock([] { return RunLoop::main().now(); })),
      playlist_(playlist.empty() ? demoPlaylist() : std::move(playlist)) {
  for (auto& track : playlist_) {
    track.durationMilliseconds = std::max(track.durationMilliseconds, kShortestTrackMilliseconds);
  }
  mark_ = clock_();
}

DemoPlayer::~DemoPlayer() = default;

double DemoPlayer::durationOf(std::size_t index) const {
  return static_cast<double>(playlist_[index].durationMilliseconds) / 1000.0;
}

void DemoPlayer::catchUp() {
  const double now = clock_();
  double position = positionAtMark_;
  if (playing_ && now > mark_) {
    position += now - mark_;
  }
  mark_ = now;
  if (position < durationOf(index_) - kEndTolerance) {
    positionAtMark_ = position;
    return;
  }
  // Counted from the start of the playlist, so that a long jump costs one pass.
  double cycle = 0.0;
  double offset = position;
  for (std::size_t i = 0; i < playlist_.size(); ++i) {
    if (i < index_) {
      offset += durationOf(i);
    }
    cycle += durationOf(i);
  }
  auto cycles = static_cast<std::uint64_t>(std::floor(offset / cycle));
  offset -= static_cast<double>(cycles) * cycle;
  std::size_t next = 0;
  while (next < playlist_.size() && offset >= durationOf(next) - kEndTolerance) {
    offset -= durationOf(next);
    ++next;
  }
  if (next == playlist_.size()) {
    ++cycles;
    next = 0;
    offset = 0.0;
  }
  tracksStarted_ += cycles * playlist_.size() + next - index_;
  index_ = next;
  positionAtMark_ = std::max(offset, 0.0);
}

void DemoPlayer::moveTo(std::size_t index, double position) {
  index_ = index;
  positionAtMark_ = position;
  mark_ = clock_();
  armEndOfTrack();
}

void DemoPlayer::armEndOfTrack() {
  endOfTrackTimer_.reset();
  if (!changeHandler_) {
    return;
  }
  double wait;
  if (tracksStarted_ != tracksAnnounced_) {
    wait = 0.0;  // a change already happened, noticed by a query before the timer fired
  } else if (playing_) {
    wait = std::max(durationOf(index_) - positionAtMark_, 0.0);
  } else {
    return;
  }
  endOfTrackTimer_ = Timer::scheduledTimer(
      wait, [this] { endOfTrack(); }, false);
}

void DemoPlayer::endOfTrack() {
  catchUp();
  const bool changed = tracksStarted_ != tracksAnnounced_;
  tracksAnnounced_ = tracksStarted_;
  armEndOfTrack();
  if (changed && changeHandler_) {
    const auto handler = changeHandler_;  // the handler may replace itself
    handler();
  }
}

std::string DemoPlayer::artworkUrl() const {
  std::error_code error;
  auto path = std::filesystem::absolute(resourceDirectory() / playlist_[index_].artworkFile, error);
  if (error) {
    path = resourceDirectory() / playlist_[index_].artworkFile;
  }
  return fileUrl(path.lexically_normal());
}

std::size_t DemoPlayer::currentIndex() {
  catchUp();
  return index_;
}

double DemoPlayer::position() {
  catchUp();
  return positionAtMark_;
}

void DemoPlayer::setChangeHandler(std::function<void()> handler) {
  catchUp();
  changeHandler_ = std::move(handler);
  tracksAnnounced_ = tracksStarted_;  // only changes from now on are news to the new handler
  armEndOfTrack();
}

ScriptOutcome DemoPlayer::perform(const PlayerRequest& request) {
  catchUp();
  const auto& track = playlist_[index_];
  const std::size_t count = playlist_.size();
  switch (request.command) {
    case PlayerCommand::GetPlayerState:
      return ScriptOutcome::text(playing_ ? "kPSP" : "kPSp");
    case PlayerCommand::Play:
      playing_ = true;
      armEndOfTrack();
      return ScriptOutcome::noText();
    case PlayerCommand::Pause:
      playing_ = false;
      armEndOfTrack();
      return ScriptOutcome::noText();
    case PlayerCommand::GetTitle:
      return ScriptOutcome::text(track.title);
    case PlayerCommand::GetArtist:
      return ScriptOutcome::text(track.artist);
    case PlayerCommand::GetArtworkUrl:
      return ScriptOutcome::text(artworkUrl());
    case PlayerCommand::GetPosition:
      return ScriptOutcome::text(decimalText(std::round(positionAtMark_ * 1000.0) / 1000.0));
    case PlayerCommand::GetDuration:
      return ScriptOutcome::text(integerText(track.durationMilliseconds));
    case PlayerCommand::SetPosition:
      if (!std::isfinite(request.position)) {
        break;
      }
      moveTo(index_, std::clamp(request.position, 0.0, durationOf(index_)));
      return ScriptOutcome::noText();
    case PlayerCommand::NextTrack:
      moveTo((index_ + 1) % count, 0.0);
      return ScriptOutcome::noText();
    case PlayerCommand::PreviousTrack:
      moveTo((index_ + count - 1) % count, 0.0);
      return ScriptOutcome::noText();
    case PlayerCommand::GetSoundVolume:
      return ScriptOutcome::text(integerText(volume_));
    case PlayerCommand::SetSoundVolume:
      // The bridge sends 0 to 100 only; a script of another caller may not.
      volume_ = std::clamp(request.volume, 0, 100);
      return ScriptOutcome::noText();
    case PlayerCommand::GetAlbum:
      return ScriptOutcome::text(track.album);
    case PlayerCommand::GetName:
      return ScriptOutcome::text("Audrix");
    // It lives in this process and has no window to bring forward.
    case PlayerCommand::GetRaisable:
      return ScriptOutcome::text("false");
    case PlayerCommand::Activate:
      return ScriptOutcome::noText();
    // The only player there is.
    case PlayerCommand::GetPlayers:
      return ScriptOutcome::text("Audrix\tAudrix");
    case PlayerCommand::GetFollowedPlayer:
      return ScriptOutcome::text("Audrix");
    case PlayerCommand::FollowPlayer:
      if (request.name == "Audrix") {
        return ScriptOutcome::text("Audrix");
      }
      return ScriptOutcome::failure(
          ErrorInfo::withMessage("Can't get player \"" + request.name + "\".", kNoSuchPlayer));
  }
  return ScriptOutcome::failure(ErrorInfo::withMessage(
      "Audrix got an error: the request cannot be carried out.", kNotUnderstood));
}

}  // namespace platform
