// Light and dark: what the desktop's settings say, and the panel's palettes, whose every text
// (the grey placeholders too) and the placeholder artwork read on the panel at 4.5:1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "panel/PlaceholderArtwork.h"
#include "shared/ColorScheme.h"
#include "shared/Contrast.h"
#include "status/TrayIconInk.h"

namespace {

using platform::qt::ColorScheme;
using platform::qt::contrastRatio;
using platform::qt::relativeLuminance;

TEST(Contrast, KnownRatiosAndInkMovedJustFarEnough) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
  // Half intensity, the platform's grey, reads on neither light nor dark windows.
  EXPECT_LT(contrastRatio(QColor(0x80, 0x80, 0x80), QColor(0xef, 0xef, 0xef)), 4.5);
  EXPECT_LT(contrastRatio(QColor(0x80, 0x80, 0x80), QColor(0x2d, 0x2d, 0x2d)), 4.5);
  for (const QColor background : {QColor(0xef, 0xef, 0xef), QColor(0x2d, 0x2d, 0x2d),
                                  QColor(0x77, 0x77, 0x77), QColor(Qt::white)}) {
    const QColor ink = platform::qt::inkWithContrast(QColor(0x80, 0x80, 0x80), background, 4.5);
    EXPECT_GE(contrastRatio(ink, background), 4.5) << background.name().toStdString();
    // No further than needed: one step back towards the grey falls short.
    const int back = relativeLuminance(ink) < relativeLuminance(background) ? 1 : -1;
    const QColor nearer(ink.red() + back, ink.green() + back, ink.blue() + back);
    EXPECT_LT(contrastRatio(nearer, background), 4.5) << background.name().toStdString();
  }
  // An ink that reads already stays as it is.
  EXPECT_EQ(platform::qt::inkWithContrast(Qt::black, Qt::white, 4.5), QColor(Qt::black));
}

struct SettingsRow {
  const char* name;
  const char* gtk;  // gtk-3.0/settings.ini, or null for none
  const char* kde;  // kdeglobals, or null for none
  bool onKde;
  ColorScheme expected;
};

class DesktopFilesTest : public ::testing::TestWithParam<SettingsRow> {};

void write(const QString& path, const char* text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

TEST_P(DesktopFilesTest, SchemeFromGtkOrKde) {
  const auto& row = GetParam();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  if (row.gtk) {
    write(home.path() + "/gtk-3.0/settings.ini", row.gtk);
  }
  if (row.kde) {
    write(home.path() + "/kdeglobals", row.kde);
  }
  EXPECT_EQ(platform::qt::colorSchemeOfDesktopFiles(home.path(), row.onKde), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopFilesTest,
    ::testing::Values(
        SettingsRow{"nothing", nullptr, nullptr, false, ColorScheme::NoPreference},
        SettingsRow{"gtk_dark_name", "[Settings]\ngtk-theme-name=Adwaita-dark\n", nullptr, false,
                    ColorScheme::Dark},
        SettingsRow{"gtk_dark_name_quoted", "[Settings]\ngtk-theme-name = \"Arc-Dark\"\n", nullptr,
                    false, ColorScheme::Dark},
        SettingsRow{"gtk_light_name", "[Settings]\ngtk-theme-name=Adwaita\n", nullptr, false,
                    ColorScheme::Light},
        SettingsRow{"gtk_prefers_dark",
                    "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n",
                    nullptr, false, ColorScheme::Dark},
        SettingsRow{"gtk_prefers_dark_word", "[Settings]\ngtk-application-prefer-dark-theme=true\n",
                    nullptr, false, ColorScheme::Dark},
        SettingsRow{"gtk_other_group", "[Other]\ngtk-theme-name=Adwaita-dark\n", nullptr, false,
                    ColorScheme::NoPreference},
        SettingsRow{"kde_dark_window", nullptr, "[Colors:Window]\nBackgroundNormal=42,46,50\n",
                    true, ColorScheme::Dark},
        SettingsRow{"kde_light_window", nullptr,
                    "[General]\nColorScheme=BreezeDark\n[Colors:Window]\n"
                    "BackgroundNormal=239,240,241\n",
                    true, ColorScheme::Light},
        SettingsRow{"kde_scheme_name", nullptr, "[General]\nColorScheme=BreezeDark\n", true,
                    ColorScheme::Dark},
        SettingsRow{"kde_first_on_kde", "[Settings]\ngtk-theme-name=Breeze\n",
                    "[General]\nColorScheme=BreezeDark\n", true, ColorScheme::Dark},
        SettingsRow{"gtk_first_elsewhere", "[Settings]\ngtk-theme-name=Breeze\n",
                    "[General]\nColorScheme=BreezeDark\n", false, ColorScheme::Light},
        SettingsRow{"kde_when_gtk_says_nothing", "[Settings]\ngtk-font-name=Cantarell 11\n",
                    "[General]\nColorScheme=BreezeDark\n", false, ColorScheme::Dark}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PortalValue, OneIsDarkTwoIsLightTheRestNoPreference) {
  EXPECT_EQ(platform::qt::colorSchemeOfPortalValue(0), ColorScheme::NoPreference);
  EXPECT_EQ(platform::qt::colorSchemeOfPortalValue(1), ColorScheme::Dark);
  EXPECT_EQ(platform::qt::colorSchemeOfPortalValue(2), ColorScheme::Light);
  EXPECT_EQ(platform::qt::colorSchemeOfPortalValue(7), ColorScheme::NoPreference);
}

// A theme that draws light, one that draws dark, and one with texts too faint to read.
QPalette themeLight() {
  return platform::qt::lightPalette();
}
QPalette themeDark() {
  QPalette palette(QColor(0x25, 0x2a, 0x35), QColor(0x25, 0x2a, 0x35));
  palette.setColor(QPalette::WindowText, QColor(0xd0, 0xd0, 0xd0));
  palette.setColor(QPalette::ButtonText, QColor(0xd0, 0xd0, 0xd0));
  return palette;
}
QPalette themeFaint() {
  QPalette palette(QColor(0xd6, 0xd2, 0xd0), QColor(0xd6, 0xd2, 0xd0));
  palette.setColor(QPalette::WindowText, QColor(0x90, 0x90, 0x90));
  palette.setColor(QPalette::ButtonText, QColor(0xa0, 0xa0, 0xa0));
  palette.setColor(QPalette::ToolTipText, QColor(0xff, 0xff, 0xdc));
  return palette;
}

struct PaletteRow {
  const char* name;
  QPalette (*theme)();
  ColorScheme scheme;
  bool dark;  // what the panel must be
};

class PanelPaletteTest : public ::testing::TestWithParam<PaletteRow> {};

TEST_P(PanelPaletteTest, SchemeAndEveryTextReadable) {
  const auto& row = GetParam();
  const QPalette palette = platform::qt::paletteFor(row.scheme, row.theme());
  const double window = relativeLuminance(palette.color(QPalette::Window));
  if (row.dark) {
    EXPECT_LE(window, 0.2);
  } else {
    EXPECT_GE(window, 0.6);
  }
  // (ink, background): the texts on the window, on buttons, in the fields and tool tips, and
  // the placeholders' grey.
  const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
      {QPalette::WindowText, QPalette::Window},
      {QPalette::ButtonText, QPalette::Button},
      {QPalette::Text, QPalette::Base},
      {QPalette::ToolTipText, QPalette::ToolTipBase},
      {QPalette::PlaceholderText, QPalette::Window},
  };
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    for (const auto& [ink, background] : pairs) {
      EXPECT_GE(contrastRatio(palette.color(group, ink), palette.color(group, background)), 4.5)
          << "group " << group << ", ink role " << ink << " on role " << background;
    }
  }
  // The placeholder artwork's note on its tile and on the panel.
  const auto artwork = platform::qt::placeholderColours(palette);
  EXPECT_GE(contrastRatio(artwork.ink, artwork.tile), 4.5);
  EXPECT_GE(contrastRatio(artwork.ink, palette.color(QPalette::Window)), 4.5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelPaletteTest,
    ::testing::Values(
        PaletteRow{"light_theme_no_preference", themeLight, ColorScheme::NoPreference, false},
        PaletteRow{"light_theme_prefers_light", themeLight, ColorScheme::Light, false},
        PaletteRow{"light_theme_prefers_dark", themeLight, ColorScheme::Dark, true},
        PaletteRow{"dark_theme_prefers_dark", themeDark, ColorScheme::Dark, true},
        PaletteRow{"dark_theme_prefers_light", themeDark, ColorScheme::Light, false},
        PaletteRow{"dark_theme_no_preference", themeDark, ColorScheme::NoPreference, true},
        PaletteRow{"faint_theme_kept_and_mended", themeFaint, ColorScheme::NoPreference, false},
        PaletteRow{"faint_theme_prefers_dark", themeFaint, ColorScheme::Dark, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PanelPalette, OurSignsReadOnAHoveredAndAPressedButton) {
  for (const QPalette& palette : {platform::qt::readablePalette(platform::qt::lightPalette()),
                                  platform::qt::readablePalette(platform::qt::darkPalette())}) {
    for (const auto background : {QPalette::Midlight, QPalette::Mid}) {
      EXPECT_GE(contrastRatio(palette.color(QPalette::WindowText), palette.color(background)), 4.5)
          << palette.color(QPalette::Window).name().toStdString() << " role " << background;
    }
  }
}

TEST(PanelPalette, ThemeKeptWhereItDrawsTheScheme) {
  // The theme's own window colour stays; only its faint texts are mended.
  EXPECT_EQ(platform::qt::paletteFor(ColorScheme::Dark, themeDark()).color(QPalette::Window),
            themeDark().color(QPalette::Window));
  EXPECT_EQ(platform::qt::paletteFor(ColorScheme::Dark, themeDark()).color(QPalette::WindowText),
            themeDark().color(QPalette::WindowText));
  EXPECT_NE(platform::qt::paletteFor(ColorScheme::Light, themeFaint()).color(QPalette::WindowText),
            themeFaint().color(QPalette::WindowText));
}

TEST(PanelPalette, PlaceholderGreyIsHalfIntensityMovedJustFarEnough) {
  // The shades the documentation gives: #808080 reads at 3.4:1 on #efefef and 3.5:1 on #2d2d2d.
  const auto placeholder = [](ColorScheme scheme) {
    return platform::qt::paletteFor(scheme, platform::qt::lightPalette())
        .color(QPalette::PlaceholderText)
        .name()
        .toStdString();
  };
  EXPECT_EQ(placeholder(ColorScheme::Light), "#6c6c6c");
  EXPECT_EQ(placeholder(ColorScheme::Dark), "#949494");
}

TEST(PlaceholderArtwork, FigureTakesTheInkTileTheBackground) {
  // The resource's look: a light grey figure on a dark tile, with an edge between them.
  QImage picture(3, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgb(0x2c, 0x2c, 0x31));
  picture.setPixel(1, 0, qRgb(0x9a, 0x9a, 0xa2));
  picture.setPixel(2, 0, qRgb(0x73, 0x73, 0x78));
  const platform::qt::PlaceholderColours colours{QColor(0x33, 0x33, 0x33),
                                                 QColor(0xaa, 0xaa, 0xaa)};
  const QImage drawn = platform::qt::placeholderInColours(picture, colours);
  EXPECT_EQ(QColor(drawn.pixel(0, 0)), colours.tile);
  EXPECT_EQ(QColor(drawn.pixel(1, 0)), colours.ink);
  const QColor edge(drawn.pixel(2, 0));
  EXPECT_GT(edge.red(), 0x33);
  EXPECT_LT(edge.red(), 0xaa);
}

// The XEmbed tray icon's ink on the tray's background: the tray's own colour where it names one
// that reads, else a near-black or white, pure where that falls short; 4.5:1 in every case.
struct TrayInkRow {
  const char* name;
  std::optional<QColor> trayForeground;
  QColor background;
  QColor expected;
};

class TrayIconInkTest : public ::testing::TestWithParam<TrayInkRow> {};

TEST_P(TrayIconInkTest, ReadsOnTheTray) {
  const auto& row = GetParam();
  const QColor ink = platform::qt::trayIconInk(row.trayForeground, row.background);
  EXPECT_EQ(ink.name().toStdString(), row.expected.name().toStdString());
  EXPECT_GE(contrastRatio(ink, row.background), 4.5);
}

INSTANTIATE_TEST_SUITE_P(
    Trays, TrayIconInkTest,
    ::testing::Values(
        TrayInkRow{"LightTray", std::nullopt, QColor(0xdc, 0xda, 0xd5), QColor(0x1c, 0x1c, 0x1c)},
        TrayInkRow{"DarkTray", std::nullopt, QColor(0x25, 0x2a, 0x35), QColor(Qt::white)},
        // Between the two, where the near-black reaches only 3.9:1 and white 4.4:1.
        TrayInkRow{"MidGreyTray", std::nullopt, QColor(0x79, 0x79, 0x79), QColor(Qt::black)},
        TrayInkRow{"TraysOwnColour", QColor(0xff, 0xb0, 0x00), QColor(0x25, 0x2a, 0x35),
                   QColor(0xff, 0xb0, 0x00)},
        // A tray whose colour doesn't read on its own background (a theme's mismatch).
        TrayInkRow{"TraysColourUnreadable", QColor(0x33, 0x33, 0x33), QColor(0x25, 0x2a, 0x35),
                   QColor(Qt::white)}),
    [](const ::testing::TestParamInfo<TrayInkRow>& row) { return std::string(row.param.name); });

TEST(TrayIconInk, MeanOfTheBackgroundInLinearLight) {
  // Half black, half white averages to a light grey in linear light (#bcbcbc), not #808080.
  QImage stripes(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
  }
  EXPECT_NEAR(platform::qt::meanColour(stripes).red(), 0xbc, 1);
  EXPECT_EQ(platform::qt::meanColour(QImage()), QColor(Qt::white));
}

}  // namespace
