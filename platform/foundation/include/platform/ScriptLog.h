#pragma once

#include <string_view>

#include "platform/Export.h"

namespace platform {

// Where the script runner's one log line per failed script goes. Standard output by default, as
// on the desktop; a run whose standard output carries status lines for another program to parse
// sends it to standard error instead.
enum class ScriptLogStream { StandardOutput, StandardError };

PLATFORM_API void setScriptLogStream(ScriptLogStream stream);
PLATFORM_API ScriptLogStream scriptLogStream();

// Writes `line` (ended by its line feed) to that stream in one write, flushed at once, so that
// lines from several threads never mix.
PLATFORM_API void writeScriptLogLine(std::string_view line);

}  // namespace platform
