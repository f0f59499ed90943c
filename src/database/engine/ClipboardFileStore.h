#pragma once

#include <QString>

#include <memory>

class QFile;

// Where a copy too large for the clipboard keeps its document: files of random name and mode
// 0600 in a private folder (mode 0700) of the user's own data folder, never in the shared
// temporary folder, where other users could read the tables or plant a file of the same name.
// A paste follows "VADREL_FILE:" only to a file of this folder, so a clipboard text cannot
// make it read any other file.
namespace ClipboardFileStore {

// The private folder, made (or its mode repaired) on demand; empty when it cannot be.
QString folder();

// A new empty file of the store, opened for writing, or the reason there is none.
struct [[nodiscard]] NewFile
{
    std::unique_ptr<QFile> file;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// A new empty file in the folder.
NewFile createFile();

// Whether `path` names a file this store could have written: a plain file (no link) in the
// folder, named as the store names its files, owned by the user. It need not exist.
bool isStoreFile(const QString &path);

// Removes one file of the store (other paths are left alone).
void remove(const QString &path);
// Removes every file of the store except `keep`: a newer copy replaces the older ones.
void removeAllBut(const QString &keep);

} // namespace ClipboardFileStore
