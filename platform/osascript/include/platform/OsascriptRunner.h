#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/CallBudget.h"
#include "platform/Export.h"
#include "platform/ScriptService.h"

namespace platform {

// The script service of the command line: runs `PROGRAM -e SCRIPT` (no shell; the script is
// one argument) and reads its answer. Exit status 0: no output means a result without text,
// otherwise the text is the output less one trailing line feed. Any other end (a non-zero
// status, a signal, a program that cannot start, the time limit) gives no result and error
// information: the message from standard error or a description, and the exit status as the
// number.
//
// The main thread waits for the program, so the queries of one refresh share a call budget:
// a program still running when its share is up is killed, and the refresh goes on; once the
// bound is spent, a read answered before gets that answer again at once. A script that changes
// the player (play, pause, a seek, the volume ...) has a half-second limit of its own, is not
// charged to the refresh, and makes the next read start a new one. A script's
// first time-out is reported; later ones give no result without a report until that script is
// answered again. Calls may come from any thread; they share the one budget.
//
// What a query's program leaves running, even in a session of its own, is ended when the query
// ends, and what is left of all queries when the runner goes or the process exits: the process
// is the subreaper of the programs' descendants.
class PLATFORM_API OsascriptRunner : public ScriptService {
 public:
  explicit OsascriptRunner(std::string program = "osascript",
                           CallBudget::Limits limits = CallBudget::refreshLimits());
  // Ends what the queries left running (see QueryLeftovers).
  ~OsascriptRunner() override;

  ScriptOutcome execute(const std::string& source) override;

  // Why the program cannot be run (not found, not a runnable file), as one line; none when it
  // can. Looks the name up in PATH as a run does.
  std::optional<std::string> whyNotRunnable() const;

  const std::string& program() const { return program_; }

 private:
  ScriptOutcome run(const std::string& source, CallBudget::Duration timeLimit, bool& timedOut);
  // 0 when the kernel can run the file, else the errno a run would fail with.
  static int notAProgram(const std::string& path);

  std::string program_;
  std::mutex mutex_;
  CallBudget budget_;
  // Scripts whose last run timed out, and was reported.
  std::unordered_set<std::string> reportedTimeOuts_;
  // The last answer with a result of each read, for a refresh that has spent its bound.
  std::unordered_map<std::string, ScriptOutcome> lastAnswers_;
};

}  // namespace platform
