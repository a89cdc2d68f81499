#include "session/ColorSchemeFollower.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <cstdlib>

namespace platform::qt {

namespace {

constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* colorSchemeKey = "color-scheme";
// A portal that is slow to start keeps no one waiting: the answer is taken whenever it comes,
// within this bound.
constexpr auto portalBound = std::chrono::seconds(2);
// How long the desktop's files are left to settle after a change before they are read.
constexpr auto settleTime = std::chrono::milliseconds(100);

bool onKde() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop != nullptr && QString::fromLocal8Bit(desktop).contains(QLatin1String("KDE"));
}

// The portal's value: a uint32, or (Read, the first version) a variant holding one.
std::optional<std::uint32_t> schemeValue(const sdbus::Variant& value) {
  try {
    if (value.containsValueOfType<std::uint32_t>()) {
      return value.get<std::uint32_t>();
    }
    if (value.containsValueOfType<sdbus::Variant>()) {
      const auto inner = value.get<sdbus::Variant>();
      if (inner.containsValueOfType<std::uint32_t>()) {
        return inner.get<std::uint32_t>();
      }
    }
  } catch (const sdbus::Error&) {
  }
  return std::nullopt;
}

}  // namespace

ColorSchemeFollower::ColorSchemeFollower()
    : themePalette_(QGuiApplication::palette()),
      configHome_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) {
  files_ = colorSchemeOfDesktopFiles(configHome_, onKde());
  // The files' word at once, so the first window is drawn in it; the portal's when it comes.
  follow();
  settle_.setSingleShot(true);
  settle_.setInterval(settleTime);
  QObject::connect(&settle_, &QTimer::timeout, &fileWatch_, [this] { filesChanged(); });
  const auto changed = [this](const QString&) { settle_.start(); };
  QObject::connect(&fileWatch_, &QFileSystemWatcher::fileChanged, &fileWatch_, changed);
  QObject::connect(&fileWatch_, &QFileSystemWatcher::directoryChanged, &fileWatch_, changed);
  watchFiles();
}

void ColorSchemeFollower::watchFiles() {
  // Those that are there now; a folder or file made later shows as a change of its folder.
  QStringList paths;
  for (const QString& path : {configHome_, configHome_ + QStringLiteral("/gtk-3.0"),
                              configHome_ + QStringLiteral("/gtk-3.0/settings.ini"),
                              configHome_ + QStringLiteral("/kdeglobals")}) {
    if (QFileInfo::exists(path) && !fileWatch_.files().contains(path) &&
        !fileWatch_.directories().contains(path)) {
      paths << path;
    }
  }
  if (!paths.isEmpty()) {
    fileWatch_.addPaths(paths);
  }
}

void ColorSchemeFollower::filesChanged() {
  // A file renamed over is a new file: watched again.
  watchFiles();
  files_ = colorSchemeOfDesktopFiles(configHome_, onKde());
  follow();
}

void ColorSchemeFollower::connected(DBusConnectionOnQt& bus) {
  disconnected();
  bus_ = &bus;
  try {
    proxy_ = sdbus::createProxy(bus_->connection(), portalName, portalPath);
    proxy_->uponSignal("SettingChanged")
        .onInterface(settingsInterface)
        .call(
            [this](const std::string& group, const std::string& key, const sdbus::Variant& value) {
              if (group == appearance && key == colorSchemeKey) {
                portalSays(value);
              }
            });
    proxy_->finishRegistration();
  } catch (const sdbus::Error&) {
    proxy_.reset();
    bus_ = nullptr;
    return;
  }
  askPortal("ReadOne");
}

void ColorSchemeFollower::disconnected() {
  // What the portal said last stands until it says otherwise on the next connection.
  proxy_.reset();
  bus_ = nullptr;
}

ColorSchemeFollower::~ColorSchemeFollower() {
  proxy_.reset();
}

void ColorSchemeFollower::askPortal(const char* method) {
  if (!proxy_ || !bus_) {
    return;
  }
  const bool first = std::string(method) == "ReadOne";
  try {
    proxy_->callMethodAsync(method)
        .onInterface(settingsInterface)
        .withTimeout(portalBound)
        .withArguments(std::string(appearance), std::string(colorSchemeKey))
        .uponReplyInvoke([this, first](const sdbus::Error* error, const sdbus::Variant& value) {
          if (!error) {
            portalSays(value);
          } else if (first && error->getName() == "org.freedesktop.DBus.Error.UnknownMethod") {
            // Portals before version 2 have Read only.
            askPortal("Read");
          }
        });
  } catch (const sdbus::Error&) {
    // No portal to ask: the files decide.
  }
  bus_->process();
}

void ColorSchemeFollower::portalSays(const sdbus::Variant& value) {
  if (const auto number = schemeValue(value)) {
    portal_ = colorSchemeOfPortalValue(*number);
    follow();
  }
}

void ColorSchemeFollower::follow() {
  // A portal with no preference leaves it to the desktop's files.
  ColorScheme scheme = files_;
  if (portal_ && *portal_ != ColorScheme::NoPreference) {
    scheme = *portal_;
  }
  if (appliedOnce_ && scheme == applied_) {
    return;
  }
  appliedOnce_ = true;
  applied_ = scheme;
  QApplication::setPalette(paletteFor(scheme, themePalette_));
}

}  // namespace platform::qt
