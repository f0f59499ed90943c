#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class StyleRules;

// Colours, sizes, icons and shared style sheets of the widget side of the program. Widgets read
// the colours when they build their style sheets and again when the theme changes.
namespace AppTheme {

// A colour with a dark-theme and a light-theme value. Converting it to a string picks the value
// of the theme current at that moment.
struct ThemeColor
{
    const char *dark;
    const char *light;

    operator QString() const;
};

inline constexpr ThemeColor accentMuted{"#094771", "#dce9f8"};
inline constexpr ThemeColor selectionBg{"#007acc", "#cce5f7"};
inline constexpr ThemeColor selectionText{"#ffffff", "#1e1e1e"};
inline constexpr ThemeColor bgDeep{"#121212", "#f0f0f0"};
inline constexpr ThemeColor bgBase{"#1e1e1e", "#ffffff"};
inline constexpr ThemeColor bgPanel{"#252526", "#f3f3f3"};
inline constexpr ThemeColor bgSurface{"#2d2d30", "#e8e8e8"};
inline constexpr ThemeColor bgControl{"#3e3e42", "#d4d4d4"};
inline constexpr ThemeColor bgHover{"#4e4e52", "#c0c0c0"};
inline constexpr ThemeColor textPrimary{"#e0e0e0", "#1e1e1e"};
inline constexpr ThemeColor textSecondary{"#cccccc", "#333333"};
inline constexpr ThemeColor textMuted{"#888888", "#6e6e6e"};
inline constexpr ThemeColor textDisabled{"#555555", "#999999"};
inline constexpr ThemeColor textWhite{"#ffffff", "#1e1e1e"};
inline constexpr ThemeColor border{"#3c3c3c", "#d0d0d0"};
inline constexpr ThemeColor borderLight{"#555555", "#bbbbbb"};
inline constexpr ThemeColor diagramFk{"#edd060", "#c99700"};
// The ER diagram's relation arrows: accentMuted in the dark theme; the light theme's
// accentMuted would vanish on the white background.
inline constexpr ThemeColor diagramEdge{"#094771", "#86b1dc"};

// Colours that are the same in both themes.
inline constexpr char accent[] = "#007acc";
inline constexpr char accentHover[] = "#0097fb";
inline constexpr char accentPress[] = "#005f9e";
inline constexpr char textOnAccent[] = "#ffffff";
inline constexpr char borderFocus[] = "#007acc";
inline constexpr char success[] = "#2e8b57";
inline constexpr char successLight[] = "#28a745";
inline constexpr char danger[] = "#d32f2f";
inline constexpr char dangerLight[] = "#e74c3c";
inline constexpr char warning[] = "#f0a500";
inline constexpr char runGreen[] = "#4CAF50";
inline constexpr char explainCyan[] = "#00bcd4";
inline constexpr char syntaxKeyword[] = "#569cd6";
inline constexpr char syntaxFunction[] = "#dcdcaa";
inline constexpr char syntaxNumber[] = "#b5cea8";
inline constexpr char syntaxString[] = "#ce9178";
inline constexpr char syntaxVar[] = "#9cdcfe";
inline constexpr char syntaxComment[] = "#6a9955";

// The text of a colour as style sheets and QColor take it: a theme colour in the current theme,
// a fixed colour as it is.
QString colorText(const ThemeColor &color);
QString colorText(const char *fixedColor);

inline constexpr int toolbarHeight = 32;
inline constexpr int toolbarIconSize = 16;

// Only ThemeManager sets the flag; everything else reads it.
void setDark(bool dark);
bool isDark();

// The icon of an SVG resource for the current theme: as drawn in the dark theme, a single dark
// grey glyph in the light theme. `size` is the logical size the caller shows it at.
QIcon themedIcon(const QString &resourcePath, int size);

// The icon in its own colours in every mode and theme, for multi-coloured icons.
QIcon coloredIcon(const QString &resourcePath, int size);

// `picture` turned by `degrees` about its centre, on a transparent pixmap of its size: a frame
// of the spinners that show pending work.
QPixmap rotatedPixmap(const QPixmap &picture, int degrees);

// The drop-down arrow glyph that reads on the current theme's backgrounds.
QString menuChevronResource();

QString comboStyleSheet(bool bordered);
// The rules of comboStyleSheet for the combo boxes that `combo` selects ("QComboBox#name"), for a
// window's or page's own sheet.
void addComboRules(StyleRules &sheet, const QString &combo, bool bordered);

} // namespace AppTheme
