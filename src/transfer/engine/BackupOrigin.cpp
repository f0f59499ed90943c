#include "BackupOrigin.h"

#include "OneLineNames.h"
#include "SqlTextHelpers.h"

#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

const auto kFirstLine = "-- Vadrel Backup"_L1;
const auto kServerPrefix = "-- Server: "_L1;
const auto kDatabasePrefix = "-- Database: "_L1;
// The header's comment lines: the first line, the server, the database and the date.
constexpr int kHeaderLines = 4;
// Longer lines are read in pieces, so that a file of one huge line is not read whole; a line
// cut so compares unequal.
constexpr qint64 kLongestLine = 4096;

// An IPv6 address in brackets, so that its port stands apart.
QString address(const QString &host, int port)
{
    const bool bare = host.contains(u':') && !host.startsWith(u'[');
    return (bare ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

} // namespace

QString BackupOrigin::describeServer(const ConnectionInfo &profile)
{
    QString reached = address(profile.host, profile.port);
    if (profile.useSsh)
        reached += " via SSH "_L1 + address(profile.sshHost, profile.sshPort);
    // As the header line holds it, so that the text read back compares equal.
    return sqlCommentText(profile.displayName + " ("_L1 + reached + u')');
}

BackupOrigin BackupOrigin::of(const ConnectionInfo &profile, const QString &database)
{
    return {describeServer(profile), database};
}

BackupOrigin BackupOrigin::readFrom(const QString &path)
{
    BackupOrigin origin;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return origin;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    if (in.readLine(kFirstLine.size() + 1) != kFirstLine)
        return origin;
    for (int line = 1; line < kHeaderLines && !in.atEnd(); ++line) {
        const QString text = in.readLine(kLongestLine);
        if (text.startsWith(kServerPrefix))
            origin.server = text.mid(kServerPrefix.size());
        else if (text.startsWith(kDatabasePrefix))
            origin.database = nameFromOneLine(QStringView(text).mid(kDatabasePrefix.size()));
        else if (!text.startsWith("--"_L1))
            break;
    }
    return origin;
}
