#pragma once

#include <QByteArrayView>
#include <QMetaType>
#include <QStringView>

// Where a session's quoted strings and names end, which two flags of its sql_mode and its
// client character set change: NO_BACKSLASH_ESCAPES makes a backslash inside a string an
// ordinary character, ANSI_QUOTES makes "..." a name, inside which a backslash never escapes,
// and in a few character sets a character's second byte may be a backslash, a quote or any other
// ASCII sign, which the server reads as part of the character. The same text can so hold one
// statement for one session and two for another.
struct SqlQuoting
{
    // The client character sets whose double-byte characters may end with a byte below 0x80
    // (from 0x40 on: a backslash, a backtick, a letter). In every other character set a client can
    // use, such a byte is always the ASCII character.
    enum class Charset : quint8 {
        AsciiSafe,
        Sjis, // also cp932
        Big5,
        Gbk,
    };

    bool backslashEscapes = true;         // off under NO_BACKSLASH_ESCAPES
    bool doubleQuotedNames = false;       // ANSI_QUOTES (also part of ANSI, ORACLE, ...)
    Charset charset = Charset::AsciiSafe; // of the text the session reads: character_set_client

    // From the value of @@sql_mode, which the server gives with combination modes spelt out.
    static SqlQuoting fromSqlMode(QStringView sqlMode);
    // A client character set by its name, as @@character_set_client gives it.
    static Charset charsetNamed(QByteArrayView name);
    // Whether some sql_mode reads `text` otherwise than another: only a backslash or a double
    // quote can make a difference.
    static bool mayDiffer(QStringView text);

    // Whether `lead` and `next` are one character of `charset` for the server; only a character
    // of one of those character sets can be.
    static constexpr bool isDoubleByte(Charset charset, unsigned char lead, unsigned char next)
    {
        const auto in = [](unsigned char c, unsigned char from, unsigned char to) {
            return c >= from && c <= to;
        };
        switch (charset) {
        case Charset::AsciiSafe:
            return false;
        case Charset::Sjis:
            return (in(lead, 0x81, 0x9F) || in(lead, 0xE0, 0xFC)) &&
                   (in(next, 0x40, 0x7E) || in(next, 0x80, 0xFC));
        case Charset::Big5:
            return in(lead, 0xA1, 0xF9) && (in(next, 0x40, 0x7E) || in(next, 0xA1, 0xFE));
        case Charset::Gbk:
            return in(lead, 0x81, 0xFE) && (in(next, 0x40, 0x7E) || in(next, 0x80, 0xFE));
        }
        return false;
    }

    // The same sql_mode flags: the character set aside.
    bool sameMode(const SqlQuoting &other) const
    {
        return backslashEscapes == other.backslashEscapes &&
               doubleQuotedNames == other.doubleQuotedNames;
    }

    friend bool operator==(const SqlQuoting &, const SqlQuoting &) = default;
};

Q_DECLARE_METATYPE(SqlQuoting)
