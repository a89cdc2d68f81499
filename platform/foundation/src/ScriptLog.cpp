/*
 * Writes script log text to standard output or standard error, whichever was chosen last,
 * beginning with standard output. The text goes out as given, with no newline added, and is
 * flushed at once.
 */
#include "platform/ScriptLog.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

std::atomic<ScriptLogStream>& chosenStream() {
  static std::atomic<ScriptLogStream> stream{ScriptLogStream::StandardOutput};
  return stream;
}

}  // namespace

void setScriptLogStream(ScriptLogStream stream) {
  chosenStream().store(stream);
}

ScriptLogStream scriptLogStream() {
  return chosenStream().load();
}

void writeScriptLogLine(std::string_view line) {
  std::FILE* out = scriptLogStream() == ScriptLogStream::StandardError ? stderr : stdout;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace platform
