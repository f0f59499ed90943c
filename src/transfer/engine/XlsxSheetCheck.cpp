/*
 * Checks that one member of a written XLSX file, which is a zip archive, was stored whole.
 * checkXlsxSheetIsWhole goes through the helpers in a fixed order: findDirectory reads the end
 * record (or its zip64 form), findMember picks the member's entry from the central directory, the
 * local header gives where the packed bytes start, and unpack inflates them. The member must
 * inflate to its recorded size and end in "</worksheet>". An error text names the first check that
 * failed; an empty XlsxSheetCheck means all passed.
 */
#include "XlsxSheetCheck.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

// The records of the zip format that lead to a member's packed bytes.
constexpr quint32 kEndRecord = 0x06054b50;
constexpr quint32 kZip64EndLocator = 0x07064b50;
constexpr quint32 kZip64EndRecord = 0x06064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
// Fixed parts of each record only; the variable name, extra field and comment follow them.
constexpr int kEndRecordSize = 22;
constexpr int kZip64EndLocatorSize = 20;
constexpr int kZip64EndRecordSize = 56;
constexpr int kDirectoryEntrySize = 46;
constexpr int kLocalHeaderSize = 30;
// The end record may be followed by a comment of up to this many bytes, so it is looked for among
// the file's last 22 + 65535 bytes.
constexpr qint64 kMaxArchiveComment = 0xFFFF;
constexpr quint16 kZip64Extra = 0x0001;
constexpr quint16 kDeflated = 8;
// A 32-bit size or offset holding this value has its real value in the entry's zip64 extra field.
constexpr quint32 kInZip64Extra = 0xFFFFFFFF;

constexpr qint64 kReadChunk = 1 << 20;
// Enough for "</worksheet>" with whitespace after it.
constexpr qsizetype kTailBytes = 64;

QString damagedText()
{
    return QStringLiteral("The written workbook is damaged.");
}

QString cutShortText()
{
    return QStringLiteral("The worksheet was cut short while the workbook was put together: the "
                          "disk may be full, or the file too large.");
}

// A little-endian number of `bytes` bytes at `at`, 0 past the end of `data`.
quint64 readNumber(const QByteArray &data, qsizetype at, int bytes)
{
    // Reading past the end gives 0, so a short or empty read makes every signature comparison fail
    // instead of reading out of bounds.
    if (at < 0 || at + bytes > data.size())
        return 0;
    quint64 value = 0;
    // Little-endian: the last byte is shifted in first, so the bytes 0x50 0x4b read as 0x4b50.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

QByteArray readAt(QFile &file, qint64 offset, qint64 size)
{
    return file.seek(offset) ? file.read(size) : QByteArray();
}

// Where the central directory lies, from the end record (or its zip64 form).
struct DirectoryPlace
{
    quint64 offset = 0;
    quint64 size = 0;
    bool found = false;
};

DirectoryPlace findDirectory(QFile &file)
{
    const qint64 searched = std::min(file.size(), kEndRecordSize + kMaxArchiveComment);
    const qint64 tailStart = file.size() - searched;
    const QByteArray tail = readAt(file, tailStart, searched);
    // Searched backwards, so the record nearest the end is taken. For a 100-byte file, searched is
    // 100, tailStart 0 and the first place tried is 78.
    for (qsizetype at = tail.size() - kEndRecordSize; at >= 0; --at) {
        if (readNumber(tail, at, 4) != kEndRecord)
            continue;
        // In the end record the directory's size is at 12 and its offset at 16.
        DirectoryPlace place{readNumber(tail, at + 16, 4), readNumber(tail, at + 12, 4), true};
        if (place.offset != kInZip64Extra && place.size != kInZip64Extra)
            return place;
        // The zip64 locator stands right before the end record; at its byte 8 lies the zip64 end
        // record's offset.
        const QByteArray locator =
            readAt(file, tailStart + at - kZip64EndLocatorSize, kZip64EndLocatorSize);
        if (readNumber(locator, 0, 4) != kZip64EndLocator)
            return {};
        const QByteArray record =
            readAt(file, qint64(readNumber(locator, 8, 8)), kZip64EndRecordSize);
        if (readNumber(record, 0, 4) != kZip64EndRecord)
            return {};
        return {readNumber(record, 48, 8), readNumber(record, 40, 8), true};
    }
    return {};
}

// A member as the central directory describes it.
struct MemberEntry
{
    quint16 method = 0;
    quint64 packedSize = 0;
    quint64 size = 0;
    quint64 headerOffset = 0;
    bool found = false;
};

// The sizes and offset that did not fit 32 bits, from the entry's zip64 extra field.
void readZip64Extra(const QByteArray &extra, MemberEntry &entry)
{
    // The extra field is a run of blocks, each a 2-byte id and a 2-byte length followed by its
    // data.
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const auto id = quint16(readNumber(extra, at, 2));
        const auto length = qsizetype(readNumber(extra, at + 2, 2));
        if (id == kZip64Extra) {
            qsizetype field = at + 4;
            // Only the fields saturated at kInZip64Extra are stored, in this order, so the read
            // position moves on only for those.
            for (quint64 *value : {&entry.size, &entry.packedSize, &entry.headerOffset}) {
                if (*value != kInZip64Extra)
                    continue;
                *value = readNumber(extra, field, 8);
                field += 8;
            }
            return;
        }
        at += 4 + length;
    }
}

MemberEntry findMember(const QByteArray &directory, const QByteArray &name)
{
    // A signature mismatch ends the walk, also past the directory's end, where readNumber gives 0.
    for (qsizetype at = 0; readNumber(directory, at, 4) == kDirectoryEntry;) {
        const auto nameLength = qsizetype(readNumber(directory, at + 28, 2));
        const auto extraLength = qsizetype(readNumber(directory, at + 30, 2));
        const auto commentLength = qsizetype(readNumber(directory, at + 32, 2));
        if (directory.mid(at + kDirectoryEntrySize, nameLength) == name) {
            // Method at 10, packed size at 20, size at 24, local header offset at 42.
            MemberEntry entry{quint16(readNumber(directory, at + 10, 2)),
                              readNumber(directory, at + 20, 4), readNumber(directory, at + 24, 4),
                              readNumber(directory, at + 42, 4), true};
            readZip64Extra(directory.mid(at + kDirectoryEntrySize + nameLength, extraLength),
                           entry);
            return entry;
        }
        at += kDirectoryEntrySize + nameLength + extraLength + commentLength;
    }
    return {};
}

// What unpacking a member gave: its size and its last bytes.
struct Unpacked
{
    quint64 size = 0;
    QByteArray tail;
    bool complete = false; // the packed stream came to its end
};

// Keeps the last kTailBytes of what has been unpacked, `produced` bytes at `data` the newest.
void keepTail(QByteArray &tail, const char *data, qsizetype produced)
{
    // A chunk of at least kTailBytes replaces the tail outright; a smaller one is appended and the
    // result trimmed.
    if (produced >= kTailBytes) {
        tail = QByteArray(data + produced - kTailBytes, kTailBytes);
        return;
    }
    tail.append(data, produced);
    tail = tail.right(kTailBytes);
}

// Unpacks the `packedSize` packed bytes at the file's position.
Unpacked unpack(QFile &file, quint64 packedSize)
{
    Unpacked result;
    z_stream stream{};
    // Negative window bits: raw deflate data without a zlib header, as a zip member stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return result;
    std::vector<unsigned char> out(kReadChunk);
    quint64 left = packedSize;
    int status = Z_OK;
    while (status == Z_OK && left > 0) {
        QByteArray packed = file.read(qint64(std::min<quint64>(left, kReadChunk)));
        if (packed.isEmpty())
            break;
        left -= quint64(packed.size());
        stream.next_in = reinterpret_cast<Bytef *>(packed.data());
        stream.avail_in = uInt(packed.size());
        // Inflates until the output buffer is no longer filled, so all output for this input is
        // counted.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            status = inflate(&stream, Z_NO_FLUSH);
            const auto produced = qsizetype(out.size() - stream.avail_out);
            result.size += quint64(produced);
            keepTail(result.tail, reinterpret_cast<const char *>(out.data()), produced);
        } while (status == Z_OK && stream.avail_out == 0);
        if (status == Z_BUF_ERROR)
            status = Z_OK; // the output filled up just as the input ran out: read on
    }
    // Running out of packed bytes or a read that stops early leaves the stream unfinished, and so
    // incomplete.
    result.complete = status == Z_STREAM_END;
    inflateEnd(&stream);
    return result;
}

} // namespace

XlsxSheetCheck checkXlsxSheetIsWhole(const QString &path, const QByteArray &member)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("Cannot read the written workbook: ") + file.errorString()};
    const DirectoryPlace place = findDirectory(file);
    if (!place.found || place.offset + place.size > quint64(file.size()))
        return {damagedText()};
    const MemberEntry entry =
        findMember(readAt(file, qint64(place.offset), qint64(place.size)), member);
    if (!entry.found || entry.method != kDeflated)
        return {damagedText()};
    const QByteArray header = readAt(file, qint64(entry.headerOffset), kLocalHeaderSize);
    if (readNumber(header, 0, 4) != kLocalHeader)
        return {damagedText()};
    // The local header's own name and extra lengths, at 26 and 28, can differ from the directory
    // entry's, so the packed bytes' start is taken from them.
    const qint64 start = qint64(entry.headerOffset) + kLocalHeaderSize +
                         qint64(readNumber(header, 26, 2) + readNumber(header, 28, 2));
    if (!file.seek(start))
        return {damagedText()};
    const Unpacked sheet = unpack(file, entry.packedSize);
    // An inflate error, a truncated stream or a size other than the directory's makes the file
    // damaged.
    if (!sheet.complete || sheet.size != entry.size)
        return {damagedText()};
    // Trimmed so trailing whitespace does not hide the closing tag; a member that inflates whole
    // but lacks it was cut short before it was packed.
    if (!sheet.tail.trimmed().endsWith("</worksheet>"))
        return {cutShortText()};
    return {};
}
