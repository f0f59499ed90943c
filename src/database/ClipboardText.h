#pragma once

#include <QByteArray>

// The system clipboard's text (mode Clipboard) as UTF-8 bytes. A table document is tens of
// megabytes: kept as the bytes it is written and read in, it is never converted to UTF-16 and
// back, which costs more than copying the rows themselves. Other programs still see ordinary
// text.
namespace ClipboardText {

QByteArray read();
void write(const QByteArray &utf8);

} // namespace ClipboardText
