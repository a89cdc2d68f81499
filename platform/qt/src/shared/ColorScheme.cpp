/*
 * Turns desktop settings into a light or dark preference, and a preference into a palette with
 * readable texts. The GTK and KDE readers share one INI lookup and take plain text;
 * colorSchemeOfDesktopFiles loads the files for them and asks the second desktop's only when the
 * first has no preference. paletteFor then weighs the preference against the theme's own darkness,
 * and whichever palette it picks goes through readablePalette. No state is kept between calls, so
 * the files are read afresh each time.
 */
#include "shared/ColorScheme.h"

#include <QFile>
#include <QStringList>
#include <optional>

#include "shared/Contrast.h"

namespace platform::qt {

namespace {

// The value of `key` in `[group]` of an INI text, as GTK and KDE write them.
std::optional<QString> iniValue(const QString& text, const QString& group, const QString& key) {
  // The whole header line must match, case included: "[Colors:Window][Inactive]" is another group
  // than "[Colors:Window]".
  const QString header = QLatin1Char('[') + group + QLatin1Char(']');
  bool inGroup = false;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Set anew at each header, so the group ends where the next begins, and one that occurs
      // twice is searched in both places.
      inGroup = line == header;
      continue;
    }
    const auto equals = line.indexOf(QLatin1Char('='));
    // Above 0 leaves out lines with no "=" (-1) and with an empty key (0). The first match wins,
    // and an empty value comes back as an empty string, which callers tell apart from a missing
    // key.
    if (inGroup && equals > 0 && line.left(equals).trimmed() == key) {
      return line.mid(equals + 1).trimmed();
    }
  }
  return std::nullopt;
}

QString fileText(const QString& path) {
  QFile file(path);
  // Settings files are small; a huge or unreadable one is no preference.
  if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
    // An empty text has no groups, so the readers end at NoPreference and the next source gets its
    // turn.
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

// The ink of a role moved far enough from its backgrounds to read on each.
void raise(QPalette& palette, QPalette::ColorGroup group, QPalette::ColorRole ink,
           std::initializer_list<QPalette::ColorRole> backgrounds) {
  QColor colour = palette.color(group, ink);
  // Twice round: moving the ink for one background may leave it short on another.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto background : backgrounds) {
      colour = inkWithContrast(colour, palette.color(group, background), textContrast);
    }
  }
  palette.setColor(group, ink, colour);
}

}  // namespace

// Numbers other than 1 and 2, 0 included, count as no preference.
ColorScheme colorSchemeOfPortalValue(std::uint32_t value) {
  switch (value) {
    case 1:
      return ColorScheme::Dark;
    case 2:
      return ColorScheme::Light;
    default:
      return ColorScheme::NoPreference;
  }
}

ColorScheme colorSchemeOfGtkSettings(const QString& settingsIni) {
  const QString group = QStringLiteral("Settings");
  if (const auto prefer =
          iniValue(settingsIni, group, QStringLiteral("gtk-application-prefer-dark-theme"))) {
    const QString value = prefer->toLower();
    // This key can only say dark. With it at 0 and gtk-theme-name=Adwaita-dark, the theme's name
    // below still gives Dark.
    if (value == QLatin1String("1") || value == QLatin1String("true")) {
      return ColorScheme::Dark;
    }
  }
  if (const auto theme = iniValue(settingsIni, group, QStringLiteral("gtk-theme-name"))) {
    QString name = *theme;
    // A quoted name would end in a quote mark and so miss the "-dark" test.
    name.remove(QLatin1Char('"'));
    if (name.isEmpty()) {
      return ColorScheme::NoPreference;
    }
    return name.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ? ColorScheme::Dark
                                                                      : ColorScheme::Light;
  }
  return ColorScheme::NoPreference;
}

ColorScheme colorSchemeOfKdeGlobals(const QString& kdeglobals) {
  if (const auto background = iniValue(kdeglobals, QStringLiteral("Colors:Window"),
                                       QStringLiteral("BackgroundNormal"))) {
    const QStringList parts = background->split(QLatin1Char(','));
    // Three numbers are needed and a fourth is ignored. Anything that fails to parse goes on to
    // the scheme's name below.
    if (parts.size() >= 3) {
      bool ok[3] = {false, false, false};
      const QColor colour(parts[0].trimmed().toInt(&ok[0]), parts[1].trimmed().toInt(&ok[1]),
                          parts[2].trimmed().toInt(&ok[2]));
      // A failed toInt gives 0, so the flags are what tells bad text from a real 0. A channel
      // outside 0 to 255, such as 300, makes the colour invalid.
      if (ok[0] && ok[1] && ok[2] && colour.isValid()) {
        // On this scale a grey of 123 (about 0.198) is dark and one of 124 (about 0.202) light.
        // isDark uses the same limit; change both together, or a scheme and its palette may be
        // judged differently.
        return relativeLuminance(colour) < 0.2 ? ColorScheme::Dark : ColorScheme::Light;
      }
    }
  }
  if (const auto name =
          iniValue(kdeglobals, QStringLiteral("General"), QStringLiteral("ColorScheme"))) {
    if (name->isEmpty()) {
      return ColorScheme::NoPreference;
    }
    // Matched anywhere in the name, so "BreezeDark" counts, unlike the GTK theme's "-dark", which
    // must end it.
    return name->contains(QLatin1String("dark"), Qt::CaseInsensitive) ? ColorScheme::Dark
                                                                      : ColorScheme::Light;
  }
  return ColorScheme::NoPreference;
}

ColorScheme colorSchemeOfDesktopFiles(const QString& configHome, bool onKde) {
  const auto gtk = [&] {
    return colorSchemeOfGtkSettings(fileText(configHome + QStringLiteral("/gtk-3.0/settings.ini")));
  };
  const auto kde = [&] {
    return colorSchemeOfKdeGlobals(fileText(configHome + QStringLiteral("/kdeglobals")));
  };
  // The flag sets only the order: each lambda reads its file when called, so the second file stays
  // unopened when the first decides.
  const ColorScheme first = onKde ? kde() : gtk();
  if (first != ColorScheme::NoPreference) {
    return first;
  }
  return onKde ? gtk() : kde();
}

QPalette lightPalette() {
  // Qt's own light colours (Fusion's), which the panel has always had.
  QPalette palette(QColor(0xef, 0xef, 0xef), QColor(0xef, 0xef, 0xef));
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
  palette.setColor(QPalette::Light, Qt::white);
  palette.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
  palette.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
  palette.setColor(QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
  palette.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
  palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  // The disabled greys must come after the calls without a group, as those set the role in all
  // groups and would overwrite them.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xbe, 0xbe, 0xbe));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xbe, 0xbe, 0xbe));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xbe, 0xbe, 0xbe));
  return palette;
}

// The constructor takes the button colour first, then the window's, and derives the other roles
// from them; the calls below replace the derived colours that don't suit.
QPalette darkPalette() {
  // A neutral dark grey, as GNOME's and KDE's dark themes draw their windows.
  QPalette palette(QColor(0x3a, 0x3a, 0x3a), QColor(0x2d, 0x2d, 0x2d));
  const QColor text(0xee, 0xee, 0xee);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::BrightText, Qt::white);
  palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
  palette.setColor(QPalette::Light, QColor(0x55, 0x55, 0x55));
  palette.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
  palette.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
  palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
  palette.setColor(QPalette::Shadow, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8f, 0xd6));
  // Black stands at about 6.1:1 on this blue, where white would reach only about 3.4:1, short of
  // textContrast.
  palette.setColor(QPalette::HighlightedText, Qt::black);
  palette.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xee));
  palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  return palette;
}

bool isDark(const QPalette& palette) {
  return relativeLuminance(palette.color(QPalette::Active, QPalette::Window)) < 0.2;
}

// Works on its own copy, so the caller's palette stays as it was. The Disabled group is left out,
// which keeps disabled texts faint.
QPalette readablePalette(QPalette palette) {
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    raise(palette, group, QPalette::WindowText, {QPalette::Window});
    raise(palette, group, QPalette::ButtonText, {QPalette::Button});
    raise(palette, group, QPalette::Text, {QPalette::Base});
    raise(palette, group, QPalette::ToolTipText, {QPalette::ToolTipBase});
    // The placeholders ("Artist", "Title") are grey: half intensity, taken just far enough
    // from the window to read.
    palette.setColor(group, QPalette::PlaceholderText,
                     inkWithContrast(QColor(0x80, 0x80, 0x80),
                                     palette.color(group, QPalette::Window), textContrast));
  }
  return palette;
}

QPalette paletteFor(ColorScheme scheme, const QPalette& themePalette) {
  const bool themeDark = isDark(themePalette);
  // NoPreference is tested first, since the comparison after it would take it for light. Light
  // with a light theme compares false with false, so the theme stays; Dark with a light theme
  // differs and gets our own palette.
  if (scheme == ColorScheme::NoPreference || (scheme == ColorScheme::Dark) == themeDark) {
    return readablePalette(themePalette);
  }
  return readablePalette(scheme == ColorScheme::Dark ? darkPalette() : lightPalette());
}

}  // namespace platform::qt
