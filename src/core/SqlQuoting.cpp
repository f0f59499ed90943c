/*
 * Reads a session's quoting rules from its sql_mode text and its client character set name, and
 * tells whether a text could be read differently under another sql_mode.
 */
#include "SqlQuoting.h"

#include <QList>

using namespace Qt::StringLiterals;

SqlQuoting SqlQuoting::fromSqlMode(QStringView sqlMode)
{
    SqlQuoting quoting;
    // Each comma-separated flag is trimmed and compared without regard to case. Other flags are
    // ignored, so an empty sql_mode leaves the defaults.
    for (const QStringView flag : sqlMode.split(u',')) {
        const QStringView name = flag.trimmed();
        if (name.compare("NO_BACKSLASH_ESCAPES"_L1, Qt::CaseInsensitive) == 0)
            quoting.backslashEscapes = false;
        else if (name.compare("ANSI_QUOTES"_L1, Qt::CaseInsensitive) == 0)
            quoting.doubleQuotedNames = true;
    }
    return quoting;
}

SqlQuoting::Charset SqlQuoting::charsetNamed(QByteArrayView name)
{
    // Names are matched without regard to case after trimming; any name not listed maps to
    // AsciiSafe.
    const QLatin1StringView text(name.trimmed());
    if (text.compare("sjis"_L1, Qt::CaseInsensitive) == 0 ||
        text.compare("cp932"_L1, Qt::CaseInsensitive) == 0)
        return Charset::Sjis;
    if (text.compare("big5"_L1, Qt::CaseInsensitive) == 0)
        return Charset::Big5;
    if (text.compare("gbk"_L1, Qt::CaseInsensitive) == 0)
        return Charset::Gbk;
    return Charset::AsciiSafe;
}

bool SqlQuoting::mayDiffer(QStringView text)
{
    return text.contains(u'\\') || text.contains(u'"');
}
