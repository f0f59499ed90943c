#include "BackupFolder.h"

#include "DumpFileNames.h"
#include "OneLineNames.h"
#include "SafeFileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// "shop_2024-03-05_140709.sql" gives "2024-03-05 14:07:09": the name's last two "_" sections
// up to the first dot, with the time's colons put in.
QString dateText(const QString &fileName)
{
    QString text = fileName.section(u'_', -2, -1).section(u'.', 0, 0);
    text.replace(u'_', u' ');
    if (text.size() > 14) {
        text.insert(13, u':');
        text.insert(16, u':');
    }
    return text;
}

} // namespace

BackupFolder::BackupFolder(const QString &database)
    : m_database(database)
    , m_fileName(safeFileBaseName(database))
{}

QString BackupFolder::path() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           u"/backups/"_s + m_fileName;
    QDir().mkpath(folder);
    return folder;
}

QString BackupFolder::newBackupPath(const QDateTime &when) const
{
    const QDir folder(path());
    const QString base = m_fileName + u'_' + when.toString(u"yyyy-MM-dd_HHmmss"_s);
    QString name = base + u".sql"_s;
    for (int counter = 2; folder.exists(name); ++counter)
        name = u"%1-%2.sql"_s.arg(base).arg(counter);
    return folder.filePath(name);
}

// The database a backup was made of, as its header names it, whichever database shares the
// folder; for a file whose header names none, this folder's database for its own files and
// "backup" for the files so named.
QString BackupFolder::label(const BackupOrigin &origin, bool own) const
{
    if (origin.database)
        return oneLineName(*origin.database);
    return own ? oneLineName(m_database) : u"backup"_s;
}

QList<BackupFolder::Entry> BackupFolder::entries() const
{
    const QDir folder(path());
    const QString ownPrefix = m_fileName + u'_';
    QList<Entry> entries;
    const QFileInfoList files = folder.entryInfoList({u"*.sql"_s}, QDir::Files, QDir::Time);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        // A database called "backup_x" names its own files "backup_x_...".
        const bool own = name.startsWith(ownPrefix);
        if (!own && !name.startsWith(u"backup_"_s))
            continue;
        const QString size = QString::number(double(file.size()) / 1048576.0, 'f', 2);
        Entry entry;
        entry.path = file.absoluteFilePath();
        entry.origin = BackupOrigin::readFrom(entry.path);
        entry.text = u"%1 %2 (%3 MB)"_s.arg(label(entry.origin, own), dateText(name), size) +
                     (entry.origin.server ? u" - from "_s + *entry.origin.server
                                          : u" - server not recorded"_s);
        entries.append(entry);
    }
    return entries;
}
