#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <QFileSystemWatcher>
#include <QPalette>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "shared/ColorScheme.h"
#include "shared/DBusConnectionOnQt.h"

namespace platform::qt {

// Follows the desktop's light or dark preference and gives the application the palette for
// it: the desktop portal's org.freedesktop.appearance color-scheme, asked without waiting
// and followed through SettingChanged; where the portal gives none, GTK's or KDE's settings,
// read again whenever those files change.
class ColorSchemeFollower {
 public:
  static constexpr const char* portalName = "org.freedesktop.portal.Desktop";
  static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

  // The desktop's files decide at once; the portal, once a session bus is connected.
  ColorSchemeFollower();
  ~ColorSchemeFollower();
  ColorSchemeFollower(const ColorSchemeFollower&) = delete;
  ColorSchemeFollower& operator=(const ColorSchemeFollower&) = delete;

  ColorScheme scheme() const { return applied_; }

  // The session bus is there (again): the portal is asked, and followed on it. It stays
  // until disconnected() is called, before it goes.
  void connected(DBusConnectionOnQt& bus);
  void disconnected();

 private:
  void askPortal(const char* method);
  void portalSays(const sdbus::Variant& value);
  void follow();
  void watchFiles();
  void filesChanged();

  DBusConnectionOnQt* bus_ = nullptr;
  // The palette Qt started with: the platform theme's, or the style's own.
  QPalette themePalette_;
  ColorScheme files_ = ColorScheme::NoPreference;
  std::optional<ColorScheme> portal_;
  ColorScheme applied_ = ColorScheme::NoPreference;
  bool appliedOnce_ = false;
  std::unique_ptr<sdbus::IProxy> proxy_;
  // ~/.config, its gtk-3.0 folder and the two files: settings tools write a new file and
  // rename it over the old one, which a watch on the file alone doesn't outlive.
  QString configHome_;
  QFileSystemWatcher fileWatch_;
  // A tool writes in steps: read once they are done.
  QTimer settle_;
};

}  // namespace platform::qt
