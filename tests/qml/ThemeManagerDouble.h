#pragma once

#include <QObject>

// Stands in for the application's theme manager: the QML theme reads only `isDark`.
class ThemeManagerDouble final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark WRITE setIsDark NOTIFY themeChanged)

public:
    explicit ThemeManagerDouble(bool dark = true, QObject *parent = nullptr)
        : QObject(parent)
        , m_dark(dark)
    {}

    bool isDark() const { return m_dark; }
    void setIsDark(bool dark)
    {
        if (dark == m_dark)
            return;
        m_dark = dark;
        emit themeChanged(dark);
    }

signals:
    void themeChanged(bool isDark);

private:
    bool m_dark;
};
