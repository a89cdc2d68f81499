#pragma once

#include <chrono>
#include <string>

#include "platform/Export.h"
#include "platform/ScriptService.h"

namespace platform {

// The script service of the command line: runs `PROGRAM -e SCRIPT` (no shell; the script is
// one argument) and reads its answer. Exit status 0: no output means a result without text,
// otherwise the text is the output less one trailing line feed. Any other end (a non-zero
// status, a signal, a program that cannot start, the time limit) gives no result and error
// information: the message from standard error or a description, and the exit status as the
// number. Calls are independent and may come from any thread.
class PLATFORM_API OsascriptRunner : public ScriptService {
 public:
  explicit OsascriptRunner(std::string program = "osascript",
                           std::chrono::milliseconds timeLimit = std::chrono::seconds(10));

  ScriptOutcome execute(const std::string& source) override;

  const std::string& program() const { return program_; }

 private:
  std::string program_;
  std::chrono::milliseconds timeLimit_;
};

}  // namespace platform
