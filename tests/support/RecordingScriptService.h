#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ScriptService.h"

// A script service for tests: records every script it is given and answers from a table.
//
// A script of the guarded form the bridge writes,
//   if application "NAME" is running then tell application "NAME" to COMMAND
// is answered by COMMAND; any other text is answered as a whole (its "command" is the whole
// text). For each command: queued one-shot answers first (answerOnce), then the standing
// answer (answer), then the default outcome (a result without text unless changed). While the
// player is "not running", guarded scripts give a result without text, as the guard does, and
// never reach the player: they are in scripts() and commands() but not in playerCommands().
// Safe to use from several threads.
class RecordingScriptService : public platform::ScriptService {
 public:
  explicit RecordingScriptService(std::string applicationName = "Audrix")
      : prefix_("if application \"" + applicationName + "\" is running then tell application \"" +
                applicationName + "\" to ") {}

  // The guard and addressing in front of every command.
  const std::string& prefix() const { return prefix_; }

  void answer(const std::string& command, platform::ScriptOutcome outcome) {
    std::lock_guard lock(mutex_);
    standing_[command] = std::move(outcome);
  }
  void answerText(const std::string& command, std::string text) {
    answer(command, platform::ScriptOutcome::text(std::move(text)));
  }
  void answerNoText(const std::string& command) {
    answer(command, platform::ScriptOutcome::noText());
  }
  void answerError(const std::string& command, std::string message, std::int64_t number = -2741) {
    answer(command,
           platform::ScriptOutcome::failure(platform::ErrorInfo::withMessage(message, number)));
  }
  // No descriptor and no error information at all.
  void answerNothing(const std::string& command) { answer(command, platform::ScriptOutcome{}); }

  void answerOnce(const std::string& command, platform::ScriptOutcome outcome) {
    std::lock_guard lock(mutex_);
    queued_[command].push_back(std::move(outcome));
  }

  void setDefaultOutcome(platform::ScriptOutcome outcome) {
    std::lock_guard lock(mutex_);
    defaultOutcome_ = std::move(outcome);
  }

  void setRunning(bool running) {
    std::lock_guard lock(mutex_);
    running_ = running;
  }

  // Called after each script is recorded, outside the service's lock, with its command: lets a
  // test put the scripts into one timeline with other events.
  void setObserver(std::function<void(const std::string& command)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
  }

  // Keeps the handler, so that a test can announce a change as a player would.
  void setChangeHandler(std::function<void()> handler) override {
    std::lock_guard lock(mutex_);
    changeHandler_ = std::move(handler);
  }
  // Calls the change handler (if any) on the calling thread, outside the service's lock.
  void announceChange() {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex_);
      handler = changeHandler_;
    }
    if (handler) {
      handler();
    }
  }

  // Every script text, in order.
  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }
  // The command of every script, in order.
  std::vector<std::string> commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  // The commands that reached a running player, in order.
  std::vector<std::string> playerCommands() const {
    std::lock_guard lock(mutex_);
    return playerCommands_;
  }

  void clearLog() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
    commands_.clear();
    playerCommands_.clear();
  }

  platform::ScriptOutcome execute(const std::string& source) override {
    std::function<void(const std::string&)> observer;
    std::string command;
    platform::ScriptOutcome outcome;
    {
      std::lock_guard lock(mutex_);
      const bool guarded = std::string_view(source).starts_with(prefix_);
      command = guarded ? source.substr(prefix_.size()) : source;
      scripts_.push_back(source);
      commands_.push_back(command);
      if (guarded && !running_) {
        outcome = platform::ScriptOutcome::noText();
      } else {
        playerCommands_.push_back(command);
        outcome = answerFor(command);
      }
      observer = observer_;
    }
    if (observer) {
      observer(command);
    }
    return outcome;
  }

 private:
  platform::ScriptOutcome answerFor(const std::string& command) {
    if (auto queue = queued_.find(command); queue != queued_.end() && !queue->second.empty()) {
      auto outcome = std::move(queue->second.front());
      queue->second.pop_front();
      return outcome;
    }
    if (auto standing = standing_.find(command); standing != standing_.end()) {
      return standing->second;
    }
    return defaultOutcome_;
  }

  const std::string prefix_;
  mutable std::mutex mutex_;
  std::map<std::string, platform::ScriptOutcome> standing_;
  std::map<std::string, std::deque<platform::ScriptOutcome>> queued_;
  platform::ScriptOutcome defaultOutcome_ = platform::ScriptOutcome::noText();
  bool running_ = true;
  std::function<void(const std::string&)> observer_;
  std::function<void()> changeHandler_;
  std::vector<std::string> scripts_;
  std::vector<std::string> commands_;
  std::vector<std::string> playerCommands_;
};
