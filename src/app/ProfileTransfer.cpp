#include "ProfileTransfer.h"

#include "ConnectionManager.h"
#include "ConnectionProfileUpdater.h"
#include "ConnectionProfiles.h"
#include "ProfilePasswordDialog.h"
#include "UserPrompts.h"

#include <QDate>
#include <QDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

#include <optional>

namespace {

const char *const lastProfileDirKey = "LastProfileDir";

QSettings transferSettings()
{
    return QSettings(QStringLiteral("Vadrel"), QStringLiteral("App"));
}

// The password the user typed (possibly empty), or nothing when the dialog was cancelled.
std::optional<QString> askPassword(ProfilePasswordDialog::Purpose purpose, QWidget *parent)
{
    ProfilePasswordDialog dialog(purpose, parent);
    if (UserPrompts::instance().execDialog(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

// The store reads every element of a profile array, and one that is not an object, or has no
// name text, comes out as a profile without a name that would connect to the local server. The
// program's own profile file keeps such entries, so that a save never drops what it holds; an
// import adds only named profiles, so that a data file picked by mistake adds nothing.
bool isProfile(const ConnectionInfo &info)
{
    return !info.displayName.trimmed().isEmpty();
}

} // namespace

QString ProfileImport::statusMessage() const
{
    QString message = QStringLiteral("Imported %1 profiles").arg(count);
    if (skipped == 1)
        message += QStringLiteral("; 1 entry that was not a profile was skipped");
    else if (skipped > 1)
        message += QStringLiteral("; %1 entries that were not profiles were skipped").arg(skipped);
    return message;
}

ProfileTransfer::ProfileTransfer(QMainWindow *window, ConnectionProfiles &profiles)
    : m_window(window)
    , m_profiles(profiles)
{}

ProfileImport ProfileTransfer::importProfiles(ConnectionManager &manager)
{
    ProfileImport outcome;
    QSettings settings = transferSettings();
    const QString startFolder =
        settings
            .value(lastProfileDirKey,
                   QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
            .toString();
    const QString path = UserPrompts::instance().getOpenFileName(
        m_window, QStringLiteral("Import Profiles"), startFolder,
        QStringLiteral("Vadrel Profile (*.vadrel);;All Files (*)"));
    if (path.isEmpty())
        return outcome;
    settings.setValue(lastProfileDirKey, QFileInfo(path).absolutePath());

    const std::optional<QString> password =
        askPassword(ProfilePasswordDialog::Purpose::Import, m_window);
    if (!password)
        return outcome;

    QList<ConnectionInfo> read = ConnectionManager().loadFromFile(path, *password);
    const qsizetype entries = read.size();
    read.removeIf([](const ConnectionInfo &info) { return !isProfile(info); });
    if (read.isEmpty()) {
        UserPrompts::instance().warning(m_window, QStringLiteral("Import"),
                                        QStringLiteral("No profiles found or incorrect password."));
        outcome.status = ProfileImport::Status::NothingFound;
        return outcome;
    }

    const ProfileChange change = ConnectionProfileUpdater(m_profiles).addAll(read, manager);
    outcome.count = read.size();
    outcome.skipped = entries - read.size();
    outcome.groupCreated = change.groupCreated;
    outcome.status = change.status == ProfileChange::Status::Saved
                         ? ProfileImport::Status::Saved
                         : ProfileImport::Status::NotSaved;
    return outcome;
}

void ProfileTransfer::exportProfiles()
{
    if (m_profiles.isEmpty()) {
        UserPrompts::instance().warning(m_window, QStringLiteral("Export"),
                                        QStringLiteral("No profiles to export."));
        return;
    }
    const std::optional<QString> password =
        askPassword(ProfilePasswordDialog::Purpose::Export, m_window);
    if (!password)
        return;

    const QString defaultName = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                QStringLiteral("-profiles.vadrel");
    const QString path = UserPrompts::instance().getSaveFileName(
        m_window, QStringLiteral("Export Profiles"), defaultName,
        QStringLiteral("Vadrel Profile (*.vadrel)"));
    if (path.isEmpty())
        return;

    ConnectionManager manager;
    if (!manager.saveToFile(m_profiles.inTreeOrder(), path, *password)) {
        UserPrompts::instance().critical(m_window, QStringLiteral("Error"),
                                         QStringLiteral("Failed to export profiles."));
        return;
    }
    const QString done = QStringLiteral("Profiles exported successfully.");
    m_window->statusBar()->showMessage(done);
    UserPrompts::instance().information(m_window, QStringLiteral("Export"), done);
}
