#pragma once

#include <QPalette>
#include <QString>
#include <cstdint>

namespace platform::qt {

// The desktop's light or dark preference.
enum class ColorScheme { NoPreference, Dark, Light };

// The desktop portal's org.freedesktop.appearance color-scheme: 1 prefers dark, 2 light.
ColorScheme colorSchemeOfPortalValue(std::uint32_t value);
// GTK 3's settings.ini: gtk-application-prefer-dark-theme, or a theme whose name ends in -dark
// (a theme named otherwise is a light one).
ColorScheme colorSchemeOfGtkSettings(const QString& settingsIni);
// KDE's kdeglobals: the window background of the colour scheme, or else the scheme's name.
ColorScheme colorSchemeOfKdeGlobals(const QString& kdeglobals);
// From those files under `configHome` (~/.config): KDE's first on KDE, GTK's first elsewhere.
ColorScheme colorSchemeOfDesktopFiles(const QString& configHome, bool onKde);

// Our own palettes, for a preference the installed theme doesn't draw.
QPalette lightPalette();
QPalette darkPalette();
bool isDark(const QPalette& palette);
// Every text of the panel readable on its background (4.5:1): the theme's texts where they
// are, moved towards black or white where they fall short, and the placeholder grey (the
// PlaceholderText role) half intensity, moved just as far as it needs.
QPalette readablePalette(QPalette palette);
// The panel's palette under a preference: the theme's own when it draws that scheme (or there
// is no preference), ours otherwise; readable either way.
QPalette paletteFor(ColorScheme scheme, const QPalette& themePalette);

// The least contrast of a text against its background.
constexpr double textContrast = 4.5;

}  // namespace platform::qt
