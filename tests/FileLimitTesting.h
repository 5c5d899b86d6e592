#pragma once

#include "FileLimits.h"

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

// The program's file limits, each divided by `scale`: in the same proportion
// to one another, so that a model that meets one limit before the others at
// full size meets it first here too, in a hundredth of the text. The default
// keeps every size a whole number of bytes and the text sizes powers of two.
inline FileLimits scaledFileLimits(qint64 scale = 128)
{
    const FileLimits real;
    FileLimits limits;
    limits.modelTextSize = real.modelTextSize / scale;
    limits.cost = real.cost / scale;
    limits.textRun = real.textRun / scale;
    limits.transferTextSize = real.transferTextSize / scale;
    limits.transferRecords = real.transferRecords / scale;
    return limits;
}

// The scaled limits in force for a test's scope.
class ScaledFileLimits : public FileLimits::Scope
{
public:
    explicit ScaledFileLimits(qint64 scale = 128) : FileLimits::Scope(scaledFileLimits(scale)) {}
};

// A count that stands to the limits in force as `count` stands to the real
// ones: a model of so many objects meets the scaled limits as one of `count`
// would meet the real ones.
inline qint64 inProportion(qint64 count)
{
    return count * FileLimits::current().modelTextSize / FileLimits().modelTextSize;
}

// A model text of `length` bytes, blanks between unknown elements, within
// every limit of a model file but its length.
inline QByteArray modelTextOfLength(qint64 length)
{
    const QByteArray head = "<Content><Document>";
    const QByteArray end = "</Document></Content>";
    const QByteArray stretch = "<a>" + QByteArray(1017, ' ') + "</a>";
    QByteArray text = head;
    text.reserve(int(length));
    while (text.size() + stretch.size() + end.size() <= length)
        text += stretch;
    return text + QByteArray(int(length - text.size() - end.size()), ' ') + end;
}

// The largest a model file can be: the longest model text within zlib's
// bound for what it compresses to (n + n/4096 + n/16384 + n/2^25 + 13),
// after the reserved value, the body's length, its scramble flag and Qt's
// stated size (2 + 4 + 1 + 4 bytes), and before the checksum's length and
// its 20 bytes.
inline qint64 largestModelFileSize()
{
    const qint64 n = FileLimits::current().modelTextSize;
    return 2 + 4 + 1 + 4 + (n + (n >> 12) + (n >> 14) + (n >> 25) + 13) + 4 + 20;
}

// Qt's layout of a compressed text (the size stated, then a zlib stream) for
// a text of `length` bytes, `chunk` again and again, compressed a chunk at a
// time: a text far longer than memory holds, or than the size it states.
inline QByteArray compressedRepeats(const QByteArray& chunk, qint64 length, quint32 statedSize, int level = 9)
{
    QByteArray out(4, '\0');
    qToBigEndian(statedSize, reinterpret_cast<uchar*>(out.data()));
    z_stream stream = {};
    deflateInit(&stream, level);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        const int take = int(qMin<qint64>(left, chunk.size()));
        left -= take;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        stream.avail_in = uInt(take);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, left > 0 ? Z_NO_FLUSH : Z_FINISH);
            out.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// Qt's layout of `text` compressed as the writer compresses it, stating
// `statedSize`, with bytes past the stream's end where it states more than
// zlib's most, about 1032 to 1, would expand its bytes to.
inline QByteArray compressedStating(const QByteArray& text, quint32 statedSize)
{
    QByteArray compressed = qCompress(text, 9);
    qToBigEndian(statedSize, reinterpret_cast<uchar*>(compressed.data()));
    const int least = int(statedSize / 1032 + 1);
    if (compressed.size() < least)
        compressed += QByteArray(least - compressed.size(), 'j');
    return compressed;
}
