#include "SqlQuoting.h"

#include <QList>

using namespace Qt::StringLiterals;

SqlQuoting SqlQuoting::fromSqlMode(QStringView sqlMode)
{
    SqlQuoting quoting;
    for (const QStringView flag : sqlMode.split(u',')) {
        const QStringView name = flag.trimmed();
        if (name.compare("NO_BACKSLASH_ESCAPES"_L1, Qt::CaseInsensitive) == 0)
            quoting.backslashEscapes = false;
        else if (name.compare("ANSI_QUOTES"_L1, Qt::CaseInsensitive) == 0)
            quoting.doubleQuotedNames = true;
    }
    return quoting;
}

bool SqlQuoting::mayDiffer(QStringView text)
{
    return text.contains(u'\\') || text.contains(u'"');
}
