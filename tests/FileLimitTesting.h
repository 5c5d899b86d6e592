#pragma once

#include "FileLimits.h"

#include <QByteArray>
#include <QtEndian>

#include <random>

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
    // What a byte of a file may hold stays as it is.
    limits.unheldText = real.unheldText / scale;
    limits.unheldCost = real.unheldCost / scale;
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

// `count` bytes of white space, one in 16 a tab or a line end at random,
// so that they compress less far than the program's own texts that
// compress best, and cost less for each byte of their file than those.
inline QByteArray blanksLikeAModel(qint64 count, std::mt19937& random)
{
    QByteArray blanks(int(count), ' ');
    for (int at = 0; at < blanks.size(); at += 16) {
        const quint32 r = random();
        const int offset = int(r % 16);
        if (at + offset < blanks.size())
            blanks[at + offset] = "\t\n\r"[(r >> 6) % 3];
    }
    return blanks;
}

// A model text of `length` bytes, white space between unknown elements,
// within every limit of a model file but its length, and compressing as a
// model's does.
inline QByteArray modelTextOfLength(qint64 length)
{
    const QByteArray head = "<Content><Document>";
    const QByteArray end = "</Document></Content>";
    std::mt19937 random(105);
    QByteArray text = head;
    text.reserve(int(length));
    while (text.size() + 1024 + end.size() <= length)
        text += "<a>" + blanksLikeAModel(1017, random) + "</a>";
    return text + blanksLikeAModel(length - text.size() - end.size(), random) + end;
}

// `count` nodes, each holding a value (thirteen units) in an element named
// by one of sixteen letters at random, and named in capitals or small
// letters at random, which the reader does not tell apart, so that the text
// compresses less far than a model's, and costs less for each byte of its
// file than a grid: within what a file's size allows.
inline QByteArray nodesWithValues(qint64 count)
{
    std::mt19937 random(109);
    QByteArray text(int(count) * 17, Qt::Uninitialized);
    for (int at = 0; at < text.size(); at += 17) {
        text.replace(at, 17, "<Node><x/></Node>");
        const quint32 r = random();
        text[at + 7] = char('a' + r % 16);
        for (int letter = 0; letter < 4; ++letter) {
            if (r >> (4 + letter) & 1) {
                text[at + 1 + letter] = char(text[at + 1 + letter] ^ 0x20);
                text[at + 12 + letter] = char(text[at + 12 + letter] ^ 0x20);
            }
        }
    }
    return text;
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

// Qt's layout of a compressed text (the size stated, then a zlib stream),
// its text given a part at a time: a text far longer than memory holds.
class DeflatedText
{
public:
    explicit DeflatedText(int level = 9) : out(4, '\0'), buffer(1 << 16, Qt::Uninitialized)
    {
        deflateInit(&stream, level);
    }
    ~DeflatedText() { deflateEnd(&stream); }
    DeflatedText(const DeflatedText&) = delete;
    DeflatedText& operator=(const DeflatedText&) = delete;

    // `part`, `times` over.
    DeflatedText& add(const QByteArray& part, qint64 times = 1)
    {
        for (qint64 i = 0; i < times; ++i)
            deflatePart(part.constData(), part.size(), Z_NO_FLUSH);
        return *this;
    }
    // `chunk` again and again, `length` bytes in all.
    DeflatedText& addRepeated(const QByteArray& chunk, qint64 length)
    {
        for (qint64 left = length; left > 0;) {
            const int take = int(qMin<qint64>(left, chunk.size()));
            left -= take;
            deflatePart(chunk.constData(), take, Z_NO_FLUSH);
        }
        return *this;
    }
    // `count` empty stored blocks, which give no text, after the text so far.
    DeflatedText& addEmptyBlocks(qint64 count)
    {
        // Flushed, the stream stands at a byte's end, where a stored block begins.
        deflatePart(nullptr, 0, Z_SYNC_FLUSH);
        out.append(QByteArray("\0\0\0\xff\xff", 5).repeated(int(count)));
        return *this;
    }
    qint64 length() const { return qint64(stream.total_in); }
    // The stream ended, stating `statedSize`.
    QByteArray stating(quint32 statedSize)
    {
        deflatePart(nullptr, 0, Z_FINISH);
        qToBigEndian(statedSize, reinterpret_cast<uchar*>(out.data()));
        return out;
    }
    // Stating its length.
    QByteArray finished() { return stating(quint32(length())); }

private:
    void deflatePart(const char* bytes, int size, int flush)
    {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        stream.avail_in = uInt(size);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }

    z_stream stream = {};
    QByteArray out;
    QByteArray buffer;
};

// Qt's layout of a compressed text for a text of `length` bytes, `chunk`
// again and again, stating `statedSize`.
inline QByteArray compressedRepeats(const QByteArray& chunk, qint64 length, quint32 statedSize, int level = 9)
{
    return DeflatedText(level).addRepeated(chunk, length).stating(statedSize);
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

// Files forged to cost far more to read than their size on disk, each of
// the length or count that meets the limits in force as the same forgery of
// a few hundred KB meets the real ones.
enum class Forgery {
    // A small model's structure again and again, refs and all.
    RepeatedStructure,
    EmptyNodes,
    // Nothing but "&lt;", in runs just short of the longest.
    EscapedText,
    EmptyComments,
    Instructions,
    // Elements of as many attributes as a file may give one.
    ManyAttributes,
    EmptyElements,
    // Blanks in stretches of a MiB, a quarter of the longest run.
    LongStretches,
    // Positions of three numbers, each a third of the longest run.
    LongNumbers,
    SelectionReferences,
    // Stretches of blanks stating a thousand bytes.
    UnderstatedHeader,
    // Attribute names just short of the longest run.
    LongNames,
    // Empty nodes, padded after the stream's end, or by empty stored
    // blocks before them, to twice the size that would allow their text and
    // cost if every byte counted.
    PaddedAfterTheStream,
    EmptyStoredBlocks,
};

struct ForgedKind
{
    Forgery forgery;
    const char* name;
};

const ForgedKind forgedKinds[] = {
    {Forgery::RepeatedStructure, "a model's structure repeated"},
    {Forgery::EmptyNodes, "empty nodes"},
    {Forgery::EscapedText, "escaped characters"},
    {Forgery::EmptyComments, "empty comments"},
    {Forgery::Instructions, "processing instructions"},
    {Forgery::ManyAttributes, "elements of 64 attributes"},
    {Forgery::EmptyElements, "empty unknown elements"},
    {Forgery::LongStretches, "text in stretches of a MiB"},
    {Forgery::LongNumbers, "positions of long numbers"},
    {Forgery::SelectionReferences, "selection references"},
    {Forgery::UnderstatedHeader, "a header stating 1,000 bytes"},
    {Forgery::LongNames, "long attribute names"},
    {Forgery::PaddedAfterTheStream, "empty nodes padded after the stream"},
    {Forgery::EmptyStoredBlocks, "empty nodes after empty stored blocks"},
};

// Qt's layout of the forged text; *giving is its size without the padding
// or the empty blocks.
inline QByteArray forgedStream(Forgery forgery, qint64* giving = nullptr)
{
    const FileLimits limits = FileLimits::current();
    const qint64 length = limits.modelTextSize - 64;
    const QByteArray document = "<Content><Document>";
    const QByteArray end = "</Document></Content>";
    DeflatedText text;
    text.add(document);
    // A share of the length in parts, so that the forgeries that compress
    // least still take under 1 MB at the real limits.
    const auto fill = [&](const QByteArray& part, int percent = 100) {
        text.add(part, length / 100 * percent / part.size());
    };
    // Empty nodes, and the size that would allow their text and cost, at
    // thirteen units a node at most, twice over.
    const qint64 nodes = length * 2500000 / FileLimits().modelTextSize;
    const qint64 padded = 2 * qMax(nodes * 7 / limits.textPerByte, nodes * 13 / limits.costPerByte);
    switch (forgery) {
    case Forgery::RepeatedStructure: {
        // About as the program writes it: ten nodes in a row, nine members
        // between them and a load on the first.
        QByteArray structure = "\t\t<Structure>\n\t\t\t<Support ref=\"1\">\n\t\t\t\t<Name>Pinned</Name>\n\t\t\t\t"
                               "<Dof>7</Dof>\n\t\t\t</Support>\n";
        for (int i = 0; i < 10; ++i)
            structure += "\t\t\t<Node ref=\"" + QByteArray::number(10 + i) + "\">\n\t\t\t\t<Position>"
                         + QByteArray::number(3.0000000000000004 * i, 'g', 17)
                         + ",0,12.5</Position>\n\t\t\t\t<Support>1</Support>\n\t\t\t</Node>\n";
        for (int i = 0; i < 9; ++i)
            structure += "\t\t\t<Member ref=\"" + QByteArray::number(30 + i) + "\">\n\t\t\t\t<NodeA>"
                         + QByteArray::number(10 + i) + "</NodeA>\n\t\t\t\t<NodeB>" + QByteArray::number(11 + i)
                         + "</NodeB>\n\t\t\t</Member>\n";
        structure += "\t\t\t<PointLoad ref=\"50\">\n\t\t\t\t<Member>30</Member>\n\t\t\t\t"
                     "<Pair position=\"0.5\">-10000</Pair>\n\t\t\t</PointLoad>\n\t\t</Structure>\n";
        fill(structure, 60);
        break;
    }
    case Forgery::EmptyStoredBlocks:
        text.addEmptyBlocks(padded / 5);
        Q_FALLTHROUGH();
    case Forgery::PaddedAfterTheStream:
    case Forgery::EmptyNodes:
        text.add("<Structure>");
        text.add("<Node/>", nodes);
        text.add("</Structure>");
        break;
    case Forgery::EscapedText:
        fill(QByteArray("&lt;").repeated(int(limits.textRun / 4 - 1)) + "<a/>");
        break;
    case Forgery::EmptyComments:
        fill("<!---->");
        break;
    case Forgery::Instructions:
        fill("<?a?>");
        break;
    case Forgery::ManyAttributes: {
        QByteArray element = "<a";
        for (int i = 0; i < 64; ++i)
            element += " a" + QByteArray::number(i) + "=\"\"";
        fill(element + "/>", 80);
        break;
    }
    case Forgery::EmptyElements:
        text.add("<a/>", length * 22400000 / FileLimits().modelTextSize);
        break;
    case Forgery::LongStretches:
    case Forgery::UnderstatedHeader:
        fill("<a>" + QByteArray(int(limits.textRun / 4 - 7), ' ') + "</a>");
        break;
    case Forgery::LongNumbers: {
        const QByteArray number(int(limits.textRun / 3 - 8), '1');
        fill("<Node><Position>" + number + "," + number + "," + number + "</Position></Node>");
        break;
    }
    case Forgery::SelectionReferences:
        text.add("<Structure><Node ref=\"1\"/></Structure><Selection>");
        text.add("<ref>1</ref>", length * 7400000 / FileLimits().modelTextSize);
        text.add("</Selection>");
        break;
    case Forgery::LongNames:
        fill("<a " + QByteArray(int(limits.textRun - 16), 'n') + "=\"\"/>");
        break;
    }
    text.add(end);
    const QByteArray stream = forgery == Forgery::UnderstatedHeader ? text.stating(1000) : text.finished();
    if (giving)
        *giving = stream.size() - (forgery == Forgery::EmptyStoredBlocks ? padded / 5 * 5 : 0);
    if (forgery == Forgery::PaddedAfterTheStream)
        return stream + QByteArray(int(padded - stream.size()), 'j');
    return stream;
}
