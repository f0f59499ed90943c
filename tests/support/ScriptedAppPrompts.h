#pragma once

#include "AppPrompts.h"
#include "ConnectionDialog.h"

#include <QStringList>

#include <functional>

// The main window's prompts for tests: notices are logged as "kind|title|text", file choosers as
// "kind|caption" (and cancelled), and a widget connection editor that runs is handed to
// `editorHandler`, any other dialog to `dialogHandler` (without one it is cancelled).
class ScriptedAppPrompts final : public AppPrompts
{
public:
    QStringList log;
    int editorRuns = 0;
    // Fills in the dialog and returns its result, as a user pressing OK or Cancel would.
    std::function<int(ConnectionDialog *)> editorHandler;
    std::function<int(QDialog *)> dialogHandler;

    void warning(QWidget *, const QString &title, const QString &text) override
    {
        log.append(QStringLiteral("warning|%1|%2").arg(title, text));
    }
    void critical(QWidget *, const QString &title, const QString &text) override
    {
        log.append(QStringLiteral("critical|%1|%2").arg(title, text));
    }
    void information(QWidget *, const QString &title, const QString &text) override
    {
        log.append(QStringLiteral("information|%1|%2").arg(title, text));
    }
    QString getOpenFileName(QWidget *, const QString &caption, const QString &,
                            const QString &) override
    {
        log.append(QStringLiteral("getOpenFileName|%1").arg(caption));
        return QString();
    }
    QString getSaveFileName(QWidget *, const QString &caption, const QString &,
                            const QString &) override
    {
        log.append(QStringLiteral("getSaveFileName|%1").arg(caption));
        return QString();
    }
    int execDialog(QDialog *dialog) override
    {
        auto *editor = qobject_cast<ConnectionDialog *>(dialog);
        if (!editor)
            return dialogHandler ? dialogHandler(dialog) : int(QDialog::Rejected);
        ++editorRuns;
        return editorHandler ? editorHandler(editor) : int(QDialog::Rejected);
    }
};
