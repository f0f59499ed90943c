/*
 * Moves profiles between the window and files the user picks. An import asks for a file and then a
 * password, and reads every entry of the file. It keeps the entries that pass isProfile and hands
 * them to ConnectionProfileUpdater, which adds them to the tree and saves them through the shared
 * ProfileFileSync; the outcome carries the counts and the save's result. An export asks for a
 * password and then a file, and writes the tree's profiles with a fresh ConnectionManager. The
 * last import folder is kept in the application's settings under lastProfileDirKey.
 */
#include "ProfileTransfer.h"

#include "ConnectionManager.h"
#include "ConnectionProfileUpdater.h"
#include "ConnectionProfiles.h"
#include "ProfilePasswordDialog.h"
#include "UserPrompts.h"

#include <QDate>
#include <QDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

#include <algorithm>
#include <optional>

namespace {

const char *const lastProfileDirKey = "LastProfileDir";

QSettings transferSettings()
{
    // Each call opens the same settings store, so a folder written by one import is read by the
    // next.
    return QSettings(QStringLiteral("Vadrel"), QStringLiteral("App"));
}

// The password the user typed (possibly empty), or nothing when the dialog was cancelled.
std::optional<QString> askPassword(ProfilePasswordDialog::Purpose purpose, QWidget *parent)
{
    ProfilePasswordDialog dialog(purpose, parent);
    // Any result other than Accepted counts as a cancel. An accepted empty field still yields an
    // empty string, which is passed on as the password.
    if (UserPrompts::instance().execDialog(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

// An entry is a profile only when it is an object with a name text that is not all blanks and
// no member that a profile lacks: a row of a data export, even one with a "displayName" column,
// is not. The program's own profile file keeps every entry it holds, so that a save never drops
// anything; only an import leaves the others out, so that a data file picked by mistake adds
// nothing.
bool isProfile(const QJsonValue &entry)
{
    if (!entry.isObject())
        return false;
    const QJsonObject object = entry.toObject();
    const QJsonValue name = object.value(QLatin1String("displayName"));
    if (!name.isString() || name.toString().trimmed().isEmpty())
        return false;
    const QStringList members = object.keys();
    // displayName was checked above, so the key list is never empty here. A single member outside
    // the profile's set, such as a data column next to displayName, rejects the whole entry.
    return std::all_of(members.begin(), members.end(), ConnectionManager::isProfileMember);
}

QList<ConnectionInfo> profilesAmong(const QList<ProfileFileEntry> &entries)
{
    QList<ConnectionInfo> profiles;
    // Each entry is tested on its raw JSON, but its parsed profile is what is kept, in file order.
    // Whatever is left out is counted by the caller as skipped.
    for (const ProfileFileEntry &entry : entries) {
        if (isProfile(entry.json))
            profiles.append(entry.profile);
    }
    return profiles;
}

} // namespace

QString ProfileImport::statusMessage() const
{
    QString message = QStringLiteral("Imported %1 profiles").arg(count);
    // For example, count 3 and skipped 1 give "Imported 3 profiles; 1 entry that was not a profile
    // was skipped". With skipped 0 nothing is appended.
    if (skipped == 1)
        message += QStringLiteral("; 1 entry that was not a profile was skipped");
    else if (skipped > 1)
        message += QStringLiteral("; %1 entries that were not profiles were skipped").arg(skipped);
    return message;
}

ProfileTransfer::ProfileTransfer(QMainWindow *window, ConnectionProfiles &profiles,
                                 ProfileFileSync &file)
    : m_window(window)
    , m_profiles(profiles)
    , m_file(file)
{}

ProfileImport ProfileTransfer::importProfiles()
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
    // An empty path means the file dialog was cancelled, and the default outcome's status is
    // Cancelled.
    if (path.isEmpty())
        return outcome;
    // The folder is stored before the password is asked, so it is remembered even when the
    // password dialog is cancelled or the file yields nothing.
    settings.setValue(lastProfileDirKey, QFileInfo(path).absolutePath());

    const std::optional<QString> password =
        askPassword(ProfilePasswordDialog::Purpose::Import, m_window);
    if (!password)
        return outcome;

    const QList<ProfileFileEntry> entries =
        ConnectionManager().loadEntriesFromFile(path, *password);
    const QList<ConnectionInfo> read = profilesAmong(entries);
    // A wrong password and a file without profiles both leave no profile here, so one message
    // covers both.
    if (read.isEmpty()) {
        UserPrompts::instance().warning(m_window, QStringLiteral("Import"),
                                        QStringLiteral("No profiles found or incorrect password."));
        outcome.status = ProfileImport::Status::NothingFound;
        return outcome;
    }

    const ProfileChange change = ConnectionProfileUpdater(m_profiles, m_file).addAll(read);
    outcome.count = read.size();
    // For example, 5 entries of which 3 are profiles give count 3 and skipped 2.
    outcome.skipped = entries.size() - read.size();
    outcome.save = change.save;
    // Every change status other than Saved is reported as NotSaved.
    outcome.status = change.status == ProfileChange::Status::Saved
                         ? ProfileImport::Status::Saved
                         : ProfileImport::Status::NotSaved;
    return outcome;
}

void ProfileTransfer::exportProfiles()
{
    // Checked before any dialog, so an empty tree asks for nothing.
    if (m_profiles.isEmpty()) {
        UserPrompts::instance().warning(m_window, QStringLiteral("Export"),
                                        QStringLiteral("No profiles to export."));
        return;
    }
    const std::optional<QString> password =
        askPassword(ProfilePasswordDialog::Purpose::Export, m_window);
    if (!password)
        return;

    // The suggested name is the current date in year-month-day form, followed by the profile file
    // suffix.
    const QString defaultName = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                QStringLiteral("-profiles.vadrel");
    const QString path = UserPrompts::instance().getSaveFileName(
        m_window, QStringLiteral("Export Profiles"), defaultName,
        QStringLiteral("Vadrel Profile (*.vadrel)"));
    if (path.isEmpty())
        return;

    ConnectionManager manager;
    // The error text is read from the same manager whose save failed and is appended to the fixed
    // message.
    if (!manager.saveToFile(m_profiles.inTreeOrder(), path, *password)) {
        UserPrompts::instance().critical(m_window, QStringLiteral("Error"),
                                         QStringLiteral("Failed to export profiles.\n") +
                                             manager.lastError());
        return;
    }
    const QString done = QStringLiteral("Profiles exported successfully.");
    // Success is shown twice: in the status bar and in a box.
    m_window->statusBar()->showMessage(done);
    UserPrompts::instance().information(m_window, QStringLiteral("Export"), done);
}
