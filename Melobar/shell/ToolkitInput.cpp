/*
 * Checks settings that Qt would act on and returns the first problem as a one-line message, or
 * nothing. toolkitInputProblem tests the scale factor, the style sheet, the platform plugin and
 * then the display; which display test runs depends on the plugin found installed. Variables and
 * connection tests are reached through ToolkitEnvironment, which processToolkitEnvironment fills
 * with the real process environment and socket probes. Those probes open a connection with a time
 * limit and close it again at once.
 */
#include "shell/ToolkitInput.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr off_t styleSheetMaxBytes = 1 << 20;
constexpr double scaleFactorMin = 0.25;
constexpr double scaleFactorMax = 8.0;
constexpr int displayConnectTimeoutMs = 1000;

// Qt's platform plugins by the name -platform and QT_QPA_PLATFORM give, and their files.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> platformPlugins{{
    {"xcb", "libqxcb.so"},
    {"wayland", "libqwayland-generic.so"},
    {"wayland-egl", "libqwayland-egl.so"},
    {"wayland-xcomposite-egl", "libqwayland-xcomposite-egl.so"},
    {"wayland-xcomposite-glx", "libqwayland-xcomposite-glx.so"},
    {"offscreen", "libqoffscreen.so"},
    {"minimal", "libqminimal.so"},
    {"minimalegl", "libqminimalegl.so"},
    {"eglfs", "libqeglfs.so"},
    {"linuxfb", "libqlinuxfb.so"},
    {"vnc", "libqvnc.so"},
    {"vkkhrdisplay", "libqvkkhrdisplay.so"},
    {"directfb", "libqdirectfb.so"},
}};

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // At the last part `end` is npos, and the length npos - start still reaches the end of the
    // text. Empty parts are kept: "a::b" gives three.
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) {
      return parts;
    }
    start = end + 1;
  }
}

std::string lowered(std::string text) {
  // tolower needs a value in the range of unsigned char; a negative char would be undefined.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// At most 200 bytes of what the user gave, on one line, for a message.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 200)) {
    // Control characters such as a newline become "?", so the message stays on one line; bytes
    // from 0x80 up pass unchanged.
    out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
  }
  return text.size() > 200 ? out + "..." : out;
}

// The value of the last `-name VALUE` or `-name=VALUE` among Qt's options.
std::optional<std::string> toolkitOption(const std::vector<std::string>& options,
                                         std::string_view name) {
  std::optional<std::string> value;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string& option = options[i];
    // The value is stepped over, so it is not read as an option itself. A name in last place has
    // no value and is ignored.
    if (option == name && i + 1 < options.size()) {
      value = options[++i];
    } else if (option.starts_with(name) && option.size() > name.size() &&
               option[name.size()] == '=') {
      // The "=" must follow the name directly, so "-platformpluginpath=x" does not count as
      // "-platform".
      value = option.substr(name.size() + 1);
    }
  }
  return value;
}

bool fileExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

struct PlatformChoice {
  std::string names;  // as given: "xcb", "wayland;xcb", "vnc:size=800x600"
  std::string from;   // where it came from, for the message
};

// The option wins over the variable. A default chosen here leaves `from` empty, which tells
// toolkitInputProblem that the user named no platform.
PlatformChoice platformChoice(const CommandLine& line, const ToolkitEnvironment& environment) {
  if (auto option = toolkitOption(line.toolkitOptions, "-platform")) {
    return {*option, "-platform"};
  }
  if (auto variable = environment.variable("QT_QPA_PLATFORM"); variable && !variable->empty()) {
    return {*variable, "QT_QPA_PLATFORM"};
  }
  // What the desktop backend chooses on a Wayland session (XWayland where there is one, else
  // Wayland), elsewhere Qt's own default: Wayland first in a Wayland session (but GNOME's),
  // else X11.
  const auto given = [&](const char* name) {
    const auto value = environment.variable(name);
    return value && !value->empty();
  };
  if (given("WAYLAND_DISPLAY")) {
    return {given("DISPLAY") ? "xcb" : "wayland", {}};
  }
  const auto contains = [&](const char* name, std::string_view what) {
    const auto value = environment.variable(name);
    return value && lowered(*value).find(what) != std::string::npos;
  };
  // WAYLAND_DISPLAY can only be unset or empty here; has_value() lets the empty one still count as
  // a Wayland session.
  const bool wayland = environment.variable("WAYLAND_DISPLAY").has_value() ||
                       environment.variable("XDG_SESSION_TYPE").value_or("") == "wayland";
  if (wayland && !contains("XDG_CURRENT_DESKTOP", "gnome") &&
      !contains("XDG_SESSION_DESKTOP", "gnome")) {
    return {"wayland;xcb", {}};
  }
  return {"xcb", {}};
}

// The option and QT_QPA_PLATFORM_PLUGIN_PATH name the folder of the platform plugins itself;
// QT_PLUGIN_PATH and the built-in folder are plugin roots, whose platform plugins lie in
// "platforms".
std::vector<std::string> platformFolders(const CommandLine& line,
                                         const ToolkitEnvironment& environment) {
  std::vector<std::string> folders;
  if (auto option = toolkitOption(line.toolkitOptions, "-platformpluginpath")) {
    folders.push_back(*option);
  }
  if (auto variable = environment.variable("QT_QPA_PLATFORM_PLUGIN_PATH")) {
    folders.push_back(*variable);
  }
  if (auto variable = environment.variable("QT_PLUGIN_PATH")) {
    for (const std::string& folder : split(*variable, ':')) {
      if (!folder.empty()) {
        folders.push_back(folder + "/platforms");
      }
    }
  }
  if (!environment.pluginFolder.empty()) {
    folders.push_back(environment.pluginFolder + "/platforms");
  }
  return folders;
}

// The first of the platforms named that is installed (as Qt tries them in order), or none.
std::optional<std::string> installedPlatform(const std::string& names,
                                             const std::vector<std::string>& folders) {
  for (const std::string& entry : split(names, ';')) {
    // Arguments after the colon are cut off: "vnc:size=800x600" is looked up as "vnc". Without a
    // colon, find gives npos and substr keeps the whole entry.
    const std::string name = lowered(entry.substr(0, entry.find(':')));
    const auto* plugin = std::find_if(platformPlugins.begin(), platformPlugins.end(),
                                      [&](const auto& known) { return known.first == name; });
    if (plugin == platformPlugins.end()) {
      continue;
    }
    // Any folder will do: the order of `names` decides between platforms, not the order of the
    // folders.
    if (std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
          return fileExists(folder + "/" + std::string(plugin->second));
        })) {
      return name;
    }
  }
  return std::nullopt;
}

std::optional<std::string> styleSheetProblem(const std::string& path) {
  // Without blocking on a FIFO, and without reading a device: a regular file of bounded size.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return "the style sheet " + shown(path) + " cannot be read: " + std::strerror(errno);
  }
  struct stat status {};
  // Asks the open descriptor, not the path, so the answer is about the very file that was opened.
  const bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  if (!ok) {
    return "the style sheet " + shown(path) + " is not a regular file";
  }
  if (status.st_size > styleSheetMaxBytes) {
    return "the style sheet " + shown(path) + " is larger than 1 MiB";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> toolkitInputProblem(const CommandLine& line,
                                               const ToolkitEnvironment& environment) {
  const auto problem = [](const std::string& text) { return "melobar: " + text; };

  if (auto factor = environment.variable("QT_SCALE_FACTOR"); factor && !factor->empty()) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value must not remain.
    errno = 0;
    const double value = std::strtod(factor->c_str(), &end);
    // The whole text must be one number: "1.5x" stops at "x" and is refused. isfinite is needed
    // for "nan", which both range comparisons would let through.
    if (end == factor->c_str() || *end != '\0' || errno != 0 || !std::isfinite(value) ||
        value < scaleFactorMin || value > scaleFactorMax) {
      return problem("QT_SCALE_FACTOR must be a number from 0.25 to 8, not " + shown(*factor));
    }
  }
  if (auto styleSheet = toolkitOption(line.toolkitOptions, "-stylesheet")) {
    if (auto reason = styleSheetProblem(*styleSheet)) {
      return problem(*reason);
    }
  }

  const PlatformChoice choice = platformChoice(line, environment);
  const auto platform = installedPlatform(choice.names, platformFolders(line, environment));
  if (!platform) {
    if (choice.from.empty()) {
      return problem("no Qt platform plugin for this display is installed");
    }
    return problem("unknown Qt platform " + shown(choice.names) + " (" + choice.from + ")");
  }
  // The prefix takes in variants such as wayland-egl. Platforms that are neither Wayland nor xcb,
  // such as offscreen, pass without a display test.
  if (platform->starts_with("wayland")) {
    const auto display = environment.variable("WAYLAND_DISPLAY");
    const auto socket = waylandSocketPath(display, environment.variable("XDG_RUNTIME_DIR"));
    const std::string name = display && !display->empty() ? *display : "wayland-0";
    if (!socket || !environment.waylandReachable(*socket)) {
      return problem("cannot reach the Wayland display " + shown(name) + " (WAYLAND_DISPLAY)");
    }
  }
  if (*platform == "xcb") {
    auto display = toolkitOption(line.toolkitOptions, "-display");
    const char* from = "-display";
    if (!display) {
      display = environment.variable("DISPLAY");
      from = "DISPLAY";
    }
    if (!display || display->empty()) {
      return problem("no X display to open (DISPLAY is not set)");
    }
    if (!environment.displayReachable(*display)) {
      return problem("cannot reach the X display " + shown(*display) + " (" + from + ")");
    }
  }
  return std::nullopt;
}

namespace {

// Connects without blocking and waits for the outcome at most `timeoutMs`.
bool connectBounded(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
  if (::connect(fd, address, length) == 0) {
    return true;
  }
  if (errno != EINPROGRESS && errno != EAGAIN) {
    return false;
  }
  pollfd waiting{fd, POLLOUT, 0};
  // poll gives 0 when the time runs out; that counts as unreachable.
  if (::poll(&waiting, 1, timeoutMs) != 1) {
    return false;
  }
  // Being writable only says that the attempt has ended; SO_ERROR tells whether it succeeded, with
  // 0 for a connection.
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// With `abstract` set, the name goes into Linux's abstract socket namespace, where no file is
// involved: the first byte of sun_path stays 0 and the name follows it.
bool unixReachable(const std::string& path, bool abstract, int timeoutMs) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  // The limit keeps one zero byte after the name: a sun_path of 108 bytes, as on Linux, takes a
  // path of up to 107, or an abstract name of 106.
  if (path.size() + offset >= sizeof address.sun_path) {
    return false;
  }
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  // The exact length matters for an abstract name, because trailing zero bytes would count as part
  // of it.
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  const bool reached =
      connectBounded(fd, reinterpret_cast<const sockaddr*>(&address), length, timeoutMs);
  ::close(fd);
  return reached;
}

// Tries the addresses the host resolves to until one accepts. The time limit holds for each
// attempt on its own, and the name lookup comes before it.
bool tcpReachable(const std::string& host, int port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return false;
  }
  bool reached = false;
  for (addrinfo* at = found; at != nullptr && !reached; at = at->ai_next) {
    const int fd =
        ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd >= 0) {
      reached = connectBounded(fd, at->ai_addr, at->ai_addrlen, timeoutMs);
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  return reached;
}

}  // namespace

bool xDisplayReachable(const std::string& name, int timeoutMs) {
  // [protocol/][host]:display[.screen]
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) {
    return false;
  }
  std::string host = name.substr(0, colon);
  if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
    host = host.substr(slash + 1);
  }
  const std::string rest = name.substr(colon + 1);
  char* end = nullptr;
  const long number = std::strtol(rest.c_str(), &end, 10);
  // ":0.1" is accepted because parsing stops at the dot; the screen number after it is not looked
  // at. Missing digits and other trailing text are refused.
  if (end == rest.c_str() || (*end != '\0' && *end != '.') || number < 0 || number > 60000) {
    return false;
  }
  // No host means this machine. The abstract socket is tried first, then the file of the same
  // name; either one is enough.
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    return unixReachable(socket, true, timeoutMs) || unixReachable(socket, false, timeoutMs);
  }
  // An X server on TCP listens at 6000 plus the display number: display 1 is port 6001.
  return tcpReachable(host, 6000 + static_cast<int>(number), timeoutMs);
}

// An absolute name is the socket path itself and needs no runtime folder. Otherwise "wayland-1"
// under "/run/user/1000" gives "/run/user/1000/wayland-1", and without a folder there is no path
// to give.
std::optional<std::string> waylandSocketPath(const std::optional<std::string>& name,
                                             const std::optional<std::string>& runtimeFolder) {
  const std::string display = name && !name->empty() ? *name : "wayland-0";
  if (display.starts_with('/')) {
    return display;
  }
  if (!runtimeFolder || runtimeFolder->empty()) {
    return std::nullopt;
  }
  return *runtimeFolder + "/" + display;
}

ToolkitEnvironment processToolkitEnvironment() {
  ToolkitEnvironment environment;
  environment.variable = [](const std::string& name) -> std::optional<std::string> {
    // A variable that is set but empty gives an empty string, not nullopt; platformChoice tells
    // the two apart.
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
#ifdef MELOBAR_QT_PLUGIN_FOLDER
  environment.pluginFolder = MELOBAR_QT_PLUGIN_FOLDER;
#endif
  environment.displayReachable = [](const std::string& name) {
    return xDisplayReachable(name, displayConnectTimeoutMs);
  };
  environment.waylandReachable = [](const std::string& path) {
    return unixReachable(path, false, displayConnectTimeoutMs);
  };
  return environment;
}
