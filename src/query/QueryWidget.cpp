#include "QueryWidget.h"

#include "AppTheme.h"
#include "ThemeManager.h"
#include "UserPrompts.h"

#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

QueryWidget::QueryWidget(DatabaseBridge *, const QString &, const QMap<QString, DatabaseBridge *> &,
                         const QString &, const QStringList &, QWidget *parent)
    : QWidget(parent)
    , m_editor(new QPlainTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { setUnsaved(true); });
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &QueryWidget::reloadTheme);
    reloadTheme();
}

bool QueryWidget::hasUnsavedChanges() const
{
    return m_unsaved;
}

void QueryWidget::saveQuery()
{
    const QString path = UserPrompts::instance().getSaveFileName(
        this, QStringLiteral("Save Query"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("SQL Files (*.sql);;All Files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write(m_editor->toPlainText().toUtf8()) < 0 || !file.flush()) {
        UserPrompts::instance().critical(this, QStringLiteral("Error"),
                                         QStringLiteral("Could not save file: ") +
                                             file.errorString());
        return;
    }
    file.close();
    setUnsaved(false);
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window()))
        mainWindow->statusBar()->showMessage(QStringLiteral("Query saved to ") + path);
}

QString QueryWidget::getQueryText() const
{
    return m_editor->toPlainText();
}

void QueryWidget::setQueryText(const QString &text)
{
    m_editor->setPlainText(text);
    m_unsaved = false;
    emit modificationChanged(false);
}

void QueryWidget::reloadTheme()
{
    m_editor->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                .arg(QString(AppTheme::bgBase), QString(AppTheme::textPrimary)));
}

void QueryWidget::setUnsaved(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    m_unsaved = unsaved;
    emit modificationChanged(unsaved);
}
