#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/CommandLine.h"

// Qt aborts, or reads without end, on some of its own options and variables: an unknown
// platform, a display it cannot reach, a style sheet that is a device or a FIFO, a scale factor
// of 0. They are checked here, before the toolkit sees them.
struct ToolkitEnvironment {
  // The environment variable of that name; none when unset.
  std::function<std::optional<std::string>(const std::string&)> variable;
  // The folders that Qt looks for platform plugins in, besides QT_PLUGIN_PATH's and
  // -platformpluginpath's.
  std::string pluginFolder;
  // Whether an X display of that name accepts connections (a bounded attempt).
  std::function<bool(const std::string&)> displayReachable;
};

// The one-line reason (with "melobar: "), or none when the toolkit may be started.
std::optional<std::string> toolkitInputProblem(const CommandLine& line,
                                               const ToolkitEnvironment& environment);

// The process's own environment, Qt's installed plugin folder and a real connection attempt.
ToolkitEnvironment processToolkitEnvironment();

// A connection to the X display named so (":1", "unix:0.0", "host:2"), given up after
// `timeoutMs`; closed at once.
bool xDisplayReachable(const std::string& name, int timeoutMs);
