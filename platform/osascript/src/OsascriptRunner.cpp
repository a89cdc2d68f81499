#include "platform/OsascriptRunner.h"

#include <signal.h>
#include <string.h>

#include <cerrno>
#include <system_error>

#include "ChildProcess.h"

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

OsascriptRunner::OsascriptRunner(std::string program, std::chrono::milliseconds timeLimit)
    : program_(std::move(program)), timeLimit_(timeLimit) {}

ScriptOutcome OsascriptRunner::execute(const std::string& source) {
  // An argument ends at the first NUL: the program would run a different, shorter script.
  if (source.find('\0') != std::string::npos) {
    return failure("The script contains a NUL character.", kSyntaxError);
  }
  auto child = detail::runChild({program_, "-e", source}, timeLimit_, kOutputCap);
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
