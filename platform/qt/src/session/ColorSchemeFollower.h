#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <QPalette>
#include <QString>
#include <memory>
#include <optional>

#include "shared/ColorScheme.h"
#include "shared/DBusConnectionOnQt.h"

namespace platform::qt {

// Follows the desktop's light or dark preference and gives the application the palette for
// it: the desktop portal's org.freedesktop.appearance color-scheme, asked without waiting
// and followed through SettingChanged; where the portal gives none, GTK's or KDE's settings.
class ColorSchemeFollower {
 public:
  static constexpr const char* portalName = "org.freedesktop.portal.Desktop";
  static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

  // `bus`: the session bus, or none (the desktop's files alone); it outlives the follower.
  explicit ColorSchemeFollower(DBusConnectionOnQt* bus);
  ~ColorSchemeFollower();
  ColorSchemeFollower(const ColorSchemeFollower&) = delete;
  ColorSchemeFollower& operator=(const ColorSchemeFollower&) = delete;

  ColorScheme scheme() const { return applied_; }

 private:
  void askPortal(const char* method);
  void portalSays(const sdbus::Variant& value);
  void follow();

  DBusConnectionOnQt* bus_;
  // The palette Qt started with: the platform theme's, or the style's own.
  QPalette themePalette_;
  ColorScheme files_ = ColorScheme::NoPreference;
  std::optional<ColorScheme> portal_;
  ColorScheme applied_ = ColorScheme::NoPreference;
  bool appliedOnce_ = false;
  std::unique_ptr<sdbus::IProxy> proxy_;
};

}  // namespace platform::qt
