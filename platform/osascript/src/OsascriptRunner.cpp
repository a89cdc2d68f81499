#include "platform/OsascriptRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "ChildProcess.h"
#include "QueryLeftovers.h"
#include "platform/PlayerBackend.h"

namespace platform {

namespace {

// An answer is a line or two; anything near this size is a runaway program.
constexpr std::size_t kOutputCap = 8 * 1024 * 1024;
// The script service's numbers for a time-out and for text that cannot be a script.
constexpr std::int64_t kTimedOut = -1712;
constexpr std::int64_t kSyntaxError = -2741;
// As a shell reports them: not found, found but not runnable, killed by a signal.
constexpr std::int64_t kNotFound = 127;
constexpr std::int64_t kCannotExecute = 126;
constexpr std::int64_t kSignalBase = 128;
constexpr std::int64_t kUnknownEnd = -1;
// The scripts of one panel refresh are about a dozen.
constexpr std::size_t kRememberedTimeOuts = 64;
constexpr std::size_t kRememberedAnswers = 64;
// A command is a press the user is waiting to see happen: it is never cut short by a refresh's
// bound, but it still holds the main thread. Half a second is five times a program that takes
// 90 ms, and with a refresh's 100 ms after it stays inside one panel tick (0.8 s).
constexpr CallBudget::Duration kCommandLimit = std::chrono::milliseconds(500);

bool isCommand(const std::string& source) {
  const auto request = PlayerScriptFrontEnd::parseScript(source);
  return request && changesPlayer(request->command);
}

std::string withoutTrailingNewlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

std::string errorText(int error) {
  return std::system_category().message(error);
}

std::string signalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

ScriptOutcome failure(std::string message, std::int64_t number) {
  return ScriptOutcome::failure(ErrorInfo::withMessage(std::move(message), number));
}

}  // namespace

OsascriptRunner::OsascriptRunner(std::string program, CallBudget::Limits limits)
    : program_(std::move(program)), budget_(limits) {
  detail::becomeSubreaperOfQueries();
}

OsascriptRunner::~OsascriptRunner() {
  detail::endLeftoversOf({});
}

ScriptOutcome OsascriptRunner::execute(const std::string& source) {
  const bool command = isCommand(source);
  CallBudget::Duration timeLimit = kCommandLimit;
  if (!command) {
    const std::lock_guard lock(mutex_);
    // A refresh that has spent its bound answers from what the program said last rather than
    // start a process that gets the floor only: a program slow enough to spend the bound is
    // killed before it can answer, and each such kill holds the main thread the floor again.
    if (budget_.onlyTheFloorLeft()) {
      if (const auto known = lastAnswers_.find(source); known != lastAnswers_.end()) {
        return known->second;
      }
    }
    timeLimit = budget_.nextTimeout();
  }
  bool timedOut = false;
  ScriptOutcome outcome = run(source, timeLimit, timedOut);
  const std::lock_guard lock(mutex_);
  if (command) {
    // Not charged to a refresh; what the reads knew may have changed, so the next one starts
    // a refresh of its own.
    budget_.endRefresh();
  } else {
    budget_.callEnded();
    if (outcome.descriptor) {
      if (lastAnswers_.size() >= kRememberedAnswers) {
        lastAnswers_.clear();
      }
      lastAnswers_.insert_or_assign(source, outcome);
    }
  }
  if (!timedOut) {
    reportedTimeOuts_.erase(source);
    return outcome;
  }
  // Scripts with numbers in them (a seek) are many; forgetting them only costs a line again.
  if (reportedTimeOuts_.size() >= kRememberedTimeOuts) {
    reportedTimeOuts_.clear();
  }
  if (!reportedTimeOuts_.insert(source).second) {
    return {};  // reported already: a hung program writes no line per refresh
  }
  return outcome;
}

std::optional<std::string> OsascriptRunner::whyNotRunnable() const {
  const auto runnable = [](const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      return errno;
    }
    if (!S_ISREG(status.st_mode) || ::access(path.c_str(), X_OK) != 0) {
      return EACCES;
    }
    return notAProgram(path);
  };
  int error = ENOENT;
  if (program_.find('/') != std::string::npos) {
    error = runnable(program_);
  } else if (!program_.empty()) {
    // As posix_spawnp searches: an empty entry is the current folder; the first runnable wins,
    // and one that is there but cannot be run is told apart from none at all.
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/bin:/usr/bin";
    for (;;) {
      const auto colon = folders.find(':');
      const std::string folder(folders.substr(0, colon));
      const int found = runnable((folder.empty() ? "." : folder) + "/" + program_);
      if (found == 0) {
        return std::nullopt;
      }
      if (found == EACCES || found == ENOEXEC) {
        error = found;
      }
      if (colon == std::string_view::npos) {
        break;
      }
      folders.remove_prefix(colon + 1);
    }
  }
  if (error == 0) {
    return std::nullopt;
  }
  return "cannot run " + program_ + ": " + errorText(error);
}

int OsascriptRunner::notAProgram(const std::string& path) {
  // What the kernel runs: an ELF file or a script with an interpreter line. Anything else
  // (a text file with the executable bit) fails every query with ENOEXEC.
  char head[4] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return errno;
  }
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  const bool elf =
      got == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  const bool script = got >= 2 && head[0] == '#' && head[1] == '!';
  return elf || script ? 0 : ENOEXEC;
}

ScriptOutcome OsascriptRunner::run(const std::string& source, CallBudget::Duration timeLimit,
                                   bool& timedOut) {
  // An argument ends at the first NUL: the program would run a different, shorter script.
  if (source.find('\0') != std::string::npos) {
    return failure("The script contains a NUL character.", kSyntaxError);
  }
  const std::string mark = detail::newQueryMark();
  auto child = detail::runChild({program_, "-e", source}, timeLimit, kOutputCap, mark);
  detail::endLeftoversOf(mark);
  using End = detail::ChildResult::End;
  switch (child.end) {
    case End::Exited:
      if (child.detail == 0) {
        if (child.out.empty()) {
          return ScriptOutcome::noText();
        }
        if (child.out.back() == '\n') {
          child.out.pop_back();
        }
        return ScriptOutcome::text(std::move(child.out));
      } else {
        auto message = withoutTrailingNewlines(std::move(child.err));
        if (message.empty()) {
          message = program_ + " exited with status " + std::to_string(child.detail);
        }
        return failure(std::move(message), child.detail);
      }
    case End::Signaled: {
      auto message = withoutTrailingNewlines(std::move(child.err));
      if (message.empty()) {
        message = program_ + " was killed by " + signalName(child.detail);
      }
      return failure(std::move(message), kSignalBase + child.detail);
    }
    case End::CannotStart:
      return failure("cannot run " + program_ + ": " + errorText(child.detail),
                     child.detail == ENOENT ? kNotFound : kCannotExecute);
    case End::TimedOut:
      timedOut = true;
      return failure("timed out", kTimedOut);
    case End::OutputTooLarge:
      return failure(
          program_ + " wrote more than " + std::to_string(kOutputCap >> 20) + " MiB of output",
          kUnknownEnd);
    case End::Lost:
      return failure("cannot learn how " + program_ + " ended: " + errorText(child.detail),
                     kUnknownEnd);
  }
  return failure("cannot run " + program_, kUnknownEnd);
}

}  // namespace platform
