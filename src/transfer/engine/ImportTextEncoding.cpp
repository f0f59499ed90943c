/*
 * Detects UTF-16 input by a byte-order mark of either byte order or by a zero byte before the
 * first newline, and gives the message that refuses it.
 */
#include "ImportTextEncoding.h"

using namespace Qt::StringLiterals;

bool looksLikeUtf16(QByteArrayView start)
{
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF"))
        return true;
    const qsizetype lineEnd = start.indexOf('\n');
    return (lineEnd < 0 ? start : start.first(lineEnd)).contains('\0');
}

QString utf16SourceMessage()
{
    return u"The file is UTF-16 text, not UTF-8. Save it as UTF-8 to import it."_s;
}
