pragma Singleton
import QtQuick

QtObject {
    // Without a "ThemeMgr" context property (a design-time preview) the dark palette applies.
    readonly property bool isDark: typeof ThemeMgr !== "undefined" && ThemeMgr !== null
                                   ? ThemeMgr.isDark : true

    // Backgrounds
    readonly property color bgDeep: isDark ? "#121212" : "#f0f0f0"
    readonly property color bgBase: isDark ? "#1e1e1e" : "#ffffff"
    readonly property color bgPanel: isDark ? "#252526" : "#f3f3f3"
    readonly property color bgSurface: isDark ? "#2d2d30" : "#e8e8e8"
    readonly property color bgControl: isDark ? "#3e3e42" : "#d4d4d4"
    readonly property color bgHover: isDark ? "#4e4e52" : "#c0c0c0"
    readonly property color bgSelected: isDark ? "#094771" : "#cce4f7"
    readonly property color selectionBg: isDark ? "#007acc" : "#cce5f7"
    readonly property color selectionText: isDark ? "#ffffff" : "#1e1e1e"

    // Accent
    readonly property color accent: "#007acc"
    readonly property color accentHover: "#0097fb"
    readonly property color accentPress: "#005f9e"
    readonly property color accentMuted: isDark ? "#094771" : "#dce9f8"

    // Text
    readonly property color textPrimary: isDark ? "#e0e0e0" : "#1e1e1e"
    readonly property color textSecondary: isDark ? "#cccccc" : "#333333"
    readonly property color textMuted: isDark ? "#888888" : "#6e6e6e"
    readonly property color textDisabled: isDark ? "#555555" : "#999999"
    readonly property color textWhite: isDark ? "#ffffff" : "#1e1e1e"

    // Borders
    readonly property color border: isDark ? "#3c3c3c" : "#d0d0d0"
    readonly property color borderFocus: "#007acc"
    readonly property color borderLight: isDark ? "#555555" : "#bbbbbb"

    // Status
    readonly property color success: "#2e8b57"
    readonly property color successLight: "#28a745"
    readonly property color danger: "#d32f2f"
    readonly property color dangerLight: "#e74c3c"
    readonly property color warning: "#f0a500"

    // Syntax highlighting
    readonly property color syntaxKeyword: "#569cd6"
    readonly property color syntaxFunction: "#dcdcaa"
    readonly property color syntaxNumber: "#b5cea8"
    readonly property color syntaxString: "#ce9178"
    readonly property color syntaxVar: "#9cdcfe"
    readonly property color syntaxComment: "#6a9955"

    // Typography
    readonly property string fontFamily: "Segoe UI"
    readonly property string fontMono: "Consolas"
    readonly property int fontSizeXs: 10
    readonly property int fontSizeSm: 11
    readonly property int fontSizeBase: 12
    readonly property int fontSizeMd: 13
    readonly property int fontSizeLg: 15
    readonly property int fontSizeXl: 18
    readonly property int fontSizeHero: 32

    // Spacing and layout
    readonly property int spacing: 8
    readonly property int spacingMd: 12
    readonly property int spacingLg: 20
    readonly property int radius: 4
    readonly property int radiusMd: 6
    readonly property int radiusLg: 8
    readonly property int radiusXl: 12

    // Shadow
    readonly property real shadowRadius: 12
    readonly property color shadowColor: isDark ? "#80000000" : "#40000000"

    // Animation
    readonly property int animFast: 120
    readonly property int animNormal: 200
    readonly property int animSlow: 350
}
