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
  // Whether a Wayland compositor listens on the socket at that path (a bounded attempt).
  std::function<bool(const std::string&)> waylandReachable;
};

// The one-line reason (with "melobar: "), or none when the toolkit may be started.
std::optional<std::string> toolkitInputProblem(const CommandLine& line,
                                               const ToolkitEnvironment& environment);

// The process's own environment, Qt's installed plugin folder and a real connection attempt.
ToolkitEnvironment processToolkitEnvironment();

// A connection to the X display named so (":1", "unix:0.0", "host:2"), given up after
// `timeoutMs`; closed at once.
bool xDisplayReachable(const std::string& name, int timeoutMs);

// The socket a Wayland client connects to for WAYLAND_DISPLAY `name` (unset or empty:
// "wayland-0"): the name itself when it is a path, else in XDG_RUNTIME_DIR; none where a
// relative name has no XDG_RUNTIME_DIR to be in.
std::optional<std::string> waylandSocketPath(const std::optional<std::string>& name,
                                             const std::optional<std::string>& runtimeFolder);
