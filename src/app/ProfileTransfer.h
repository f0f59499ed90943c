#pragma once

#include "ProfileFileSync.h"

#include <QString>

class ConnectionProfiles;
class QMainWindow;

// What an import of a profile file did.
struct ProfileImport
{
    enum class Status {
        Cancelled,    // a dialog was cancelled: nothing changed
        NothingFound, // the file held no profile (the user was told): nothing changed
        Saved,        // added to the tree and written to the profile file
        NotSaved,     // the profile file could not be written (`save` says why): nothing changed
    };

    Status status = Status::Cancelled;
    qsizetype count = 0;   // profiles taken from the file
    qsizetype skipped = 0; // entries of the file that were not profiles
    ProfileSave save;

    // "Imported %1 profiles", followed by how many entries were skipped when there were any.
    QString statusMessage() const;
};

// Copies connection profiles between the window and profile files the user picks, each file
// protected by an optional password: import adds a file's profiles to the tree and to the
// program's own profile file; export writes every profile of the tree to a new file.
class ProfileTransfer final
{
public:
    ProfileTransfer(QMainWindow *window, ConnectionProfiles &profiles, ProfileFileSync &file);

    // Asks for the file and its password and adds its profiles in file order. Only an object
    // whose "displayName" is a text that is not all blanks and whose every member is one a
    // profile has is a profile; any other entry (a row of a data export, even one with a
    // "displayName" column, a number, a nameless object) is skipped and counted. A profile whose
    // name another one has gets a free name, so that no stored profile is replaced. The folder of
    // the chosen file is remembered for the next import, even when nothing is imported.
    [[nodiscard]] ProfileImport importProfiles();

    // Asks for a password and a file, and writes every profile in tree order. The file is
    // written whole or not at all, readable by its owner only; the outcome is shown.
    void exportProfiles();

private:
    QMainWindow *m_window;
    ConnectionProfiles &m_profiles;
    ProfileFileSync &m_file;
};
