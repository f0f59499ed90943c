#pragma once

#include <QByteArrayView>
#include <QString>

// The import reads UTF-8 text. A UTF-16 file is told apart by its byte-order mark, or by the zero
// bytes that UTF-16 puts beside every ASCII character of its first line, and refused with a
// message that says so: read as UTF-8 it would fail somewhere in its first line, with a reason
// that points elsewhere.
bool looksLikeUtf16(QByteArrayView start);
QString utf16SourceMessage();
