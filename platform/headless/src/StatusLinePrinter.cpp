#include "StatusLinePrinter.h"

#include <ostream>

#include "platform/QuotedString.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"

namespace platform::headless {

namespace {

// What Waybar shows for the icon: a note sign.
constexpr const char* iconText = "\u266A";

std::string jsonValue(const std::optional<std::string>& text) {
  return text ? quotedString(*text) : std::string("null");
}

// Waybar reads text and tooltip as Pango markup.
std::string markupEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string waybarLine(const StatusLine& line) {
  std::string text;
  std::string tooltip;
  std::string state = "none";
  if (line.title) {
    text = *line.title;
    if (line.nowPlaying) {
      // A template may show a track with no artist, or no title: no empty line for it.
      const std::string& artist = line.nowPlaying->artist;
      const std::string& title = line.nowPlaying->title;
      tooltip = artist.empty() || title.empty() ? artist + title : artist + "\n" + title;
      state = line.nowPlaying->playing ? "playing" : "paused";
    } else {
      tooltip = *line.title;
    }
  } else if (line.image) {
    text = iconText;
  }
  return "{\"text\":" + quotedString(markupEscaped(text)) +
         ",\"tooltip\":" + quotedString(markupEscaped(tooltip)) + ",\"class\":\"" + state +
         "\",\"alt\":\"" + state + "\"}";
}

}  // namespace

std::string formatStatusLine(const StatusLine& line, StatusFormat format) {
  switch (format) {
    case StatusFormat::Json:
      return "{\"title\":" + jsonValue(line.title) + ",\"image\":" + jsonValue(line.image) + "}";
    case StatusFormat::Waybar:
      return waybarLine(line);
    case StatusFormat::Text: {
      // One line per line printed: a line break inside the player's text becomes a space.
      std::string text = line.title.value_or("");
      for (char& c : text) {
        if (c == '\n' || c == '\r') {
          c = ' ';
        }
      }
      return text;
    }
  }
  return {};
}

StatusLinePrinter::StatusLinePrinter(StatusOutput output) : output_(std::move(output)) {
  if (output_.descriptor >= 0) {
    readerWatch_ = std::make_unique<ReaderWatch>(output_.descriptor, [] {
      dispatchAsyncMain([] { ui::Application::shared().terminate(nullptr); });
    });
  }
}

void StatusLinePrinter::print(const std::string& line) {
  if (output_.stream == nullptr || broken_) {
    return;
  }
  *output_.stream << line << '\n';
  output_.stream->flush();
  if (!*output_.stream && output_.descriptor >= 0) {
    // The reader has gone (EPIPE): nobody is left to show the item to.
    broken_ = true;
    RunLoop::main().post([] { ui::Application::shared().terminate(nullptr); });
  }
}

void StatusLinePrinter::whenReady(std::function<void()> print) const {
  if (output_.whenReady) {
    output_.whenReady(std::move(print));
  } else {
    print();
  }
}

std::optional<NowPlaying> StatusLinePrinter::nowPlaying() const {
  if (!output_.nowPlaying) {
    return std::nullopt;
  }
  return output_.nowPlaying();
}

StatusButtonPrinterPeer::StatusButtonPrinterPeer(ui::View& button,
                                                 std::weak_ptr<StatusLinePrinter> printer)
    : state_(std::make_shared<State>()) {
  state_->printer = printer;
  state_->latest = lineOf(button);
  state_->shown = formatStatusLine(StatusLine{}, printer.lock()->format());
  if (printer.lock()->once()) {
    // Made before the launch; the first turn of the loop comes after it.
    RunLoop::main().post([state = state_] {
      auto out = state->printer.lock();
      if (!out) {
        return;
      }
      out->whenReady([state] {
        state->flush(true);
        ui::Application::shared().terminate(nullptr);
      });
    });
  }
}

StatusButtonPrinterPeer::~StatusButtonPrinterPeer() {
  if (state_->pending) {
    state_->flush(false);
  }
}

StatusLine StatusButtonPrinterPeer::lineOf(const ui::View& view) {
  StatusLine line;
  const auto* button = dynamic_cast<const ui::Button*>(&view);
  if (button == nullptr) {
    return line;
  }
  if (!button->title().empty()) {
    line.title = button->title();
  }
  if (button->image()) {
    line.image = button->image()->name();
  }
  return line;
}

void StatusButtonPrinterPeer::viewChanged(ui::View& view, ui::ViewChange change) {
  // A redraw of the same text still asks for the layer, and may carry other details (the
  // waybar class follows a pause alone); the printer prints only what differs.
  const bool redrawn = change == ui::ViewChange::Content || change == ui::ViewChange::Layer;
  if (!redrawn || dynamic_cast<const ui::Button*>(&view) == nullptr) {
    return;
  }
  state_->latest = lineOf(view);
  if (auto out = state_->printer.lock()) {
    state_->latestDetails = out->nowPlaying();
  }
  if (!state_->pending) {
    state_->pending = true;
    RunLoop::main().post([state = state_] {
      if (state->pending) {
        state->flush(false);
      }
    });
  }
}

void StatusButtonPrinterPeer::State::flush(bool always) {
  pending = false;
  auto out = printer.lock();
  if (!out || (out->once() && !always)) {
    return;  // a --once run prints its one line, when it is ready, and nothing before
  }
  StatusLine now = latest;
  if (now.title) {
    // Details that compose another text are from another redraw: left out.
    auto details = out->nowPlaying();
    if (!details) {
      details = latestDetails;  // the program can no longer say (the end of the run)
    }
    const auto composed = [](const NowPlaying& d) {
      return d.text.empty() ? d.artist + " - " + d.title + " " : d.text;
    };
    if (details && composed(*details) == *now.title) {
      now.nowPlaying = std::move(details);
    }
  }
  std::string line = formatStatusLine(now, out->format());
  if (always || line != shown) {
    shown = line;
    out->print(line);
  }
}

}  // namespace platform::headless
