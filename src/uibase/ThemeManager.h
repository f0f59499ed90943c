#pragma once

#include <QObject>

#include <functional>

class QApplication;

// The one switch between the dark and the light theme: remembers the choice in the settings,
// announces every change and applies the application-wide palette and style sheet.
class ThemeManager final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark WRITE setIsDark NOTIFY themeChanged)

public:
    explicit ThemeManager(QObject *parent = nullptr);

    static ThemeManager *instance();

    bool isDark() const;
    void setIsDark(bool dark);
    Q_INVOKABLE void toggle();

    void loadFromSettings();
    void saveToSettings();

    // Calls `reload` after every theme change until `context` is destroyed. Not called at once:
    // callers style themselves after binding.
    static void bindThemeReload(QObject *context, const std::function<void()> &reload);

    void applyToApp(QApplication *app);

signals:
    void themeChanged(bool isDark);

private:
    bool m_isDark = true;
};
