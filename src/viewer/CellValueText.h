#pragma once

#include <QString>
#include <QVariant>

// How the grid shows and edits a stored value without changing it: numbers in their exact
// shortest form, binary values as 0x-prefixed hexadecimal (never decoded as text), NULL
// apart from the empty string.

// Longer display texts are cut to this many characters followed by "...".
inline constexpr qsizetype kCellDisplayLimit = 256;
// The longest text a cell editor opens on. A line editor lays out its whole text again on every
// keystroke: past this it no longer keeps up with typing, and a value of megabytes would hold
// the window for seconds as the editor opens.
inline constexpr qsizetype kCellEditorLimit = 100000;

bool isBinaryCellValue(const QVariant &value);
// The full text an editor starts from: empty for NULL.
QString cellEditText(const QVariant &value);
// The length of cellEditText(value), without building the hexadecimal text of bytes.
qsizetype cellEditTextLength(const QVariant &value);
// Whether two values are the same value of a cell: both NULL, or both bytes or both not with the
// same edit text (a typed "2" is the number 2 the server sent, '' is not NULL).
bool isSameCellValue(const QVariant &a, const QVariant &b);
// What a cell shows: "(null)" for NULL, long texts shortened.
QString cellDisplayText(const QVariant &value);
// The value an edited text stands for in a column: bytes in a binary column (0x-prefixed
// hexadecimal, or else the text's UTF-8 bytes), text otherwise.
QVariant cellValueFromEditText(const QString &text, bool binaryColumn);

// A number typed for a BIT column of `width` bits, in the forms the grid shows and people write:
// 0x followed by hexadecimal digits (any count of them), b'...' of binary digits, or decimal
// digits; blanks around it are ignored. As a BIT value: its bytes, most significant first, as
// many as the server sends for the column ((width + 7) / 8).
struct [[nodiscard]] BitText
{
    enum class Problem { None, NotANumber, TooLarge };

    QByteArray bytes;
    Problem problem = Problem::None;

    bool ok() const { return problem == Problem::None; }
};
BitText readBitText(const QString &text, int width);
