#pragma once

#include <QString>
#include <QStringView>

// A name the server gave (a database, a view) on one line, so that it reads back exactly and
// shows every character it holds: a comment line of a file's header, an entry of a list, a
// question. A name that holds no control character and no line or paragraph separator, and
// does not start with a backtick, is written as it is. Any other is written between backticks,
// a backtick doubled as in SQL, with its control characters and separators as escapes: "\t",
// "\n", "\r", "\xHH" below U+0100, "\uHHHH" above, and "\\" for a backslash. So "a<TAB>b" is
// `a\tb` and "a<LF>b" is `a\nb`: names that differ in any character never look alike.
QString oneLineName(const QString &name);
// The second form whatever the name holds: `shop`, `a\tb`.
QString quotedOneLineName(const QString &name);

// The name that `text` holds: the name it quotes where it is exactly what oneLineName writes
// for that name, else `text` itself. A line written before names were quoted so reads as it
// did, unless it happens to be the quoted form of another name.
QString nameFromOneLine(QStringView text);
