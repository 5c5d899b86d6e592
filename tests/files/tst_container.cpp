#include "FileLimitTesting.h"
#include "FileUtilities.h"
#include "NativeContainer.h"
#include "BudgetTesting.h"
#include "ReadingBudget.h"
#include "TestMain.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <iterator>
#include <random>

#include <sys/stat.h>
#include <zlib.h>

using NativeContainer::Status;
Q_DECLARE_METATYPE(NativeContainer::Status)

namespace {

const QByteArray sampleText = "<?xml version=\"1.0\"?>\n<Content><Document><Titles/></Document></Content>\n";

QByteArray lengthBytes(quint32 length)
{
    uchar bytes[4];
    qToBigEndian<quint32>(length, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 4);
}

// A container laid out by hand, so the tests do not trust the writer.
QByteArray container(const QByteArray& compressed, const QByteArray& checksumText)
{
    const QByteArray body = scramble(compressed, true);
    const QByteArray checksum = computeChecksum(compressed + checksumText);
    return QByteArray(2, '\0') + lengthBytes(quint32(body.size())) + body + lengthBytes(quint32(checksum.size()))
           + checksum;
}

// Qt's layout around a zlib stream of more zeros than a text may hold.
QByteArray compressedZeros(quint32 statedSize)
{
    return compressedRepeats(QByteArray(1 << 20, '\0'), FileLimits::current().modelTextSize + 1, statedSize, 1);
}

// A model text whose titles stand after blanks longer than any text a model holds.
QByteArray paddedText(int blanks)
{
    return "<Content>" + QByteArray(blanks, ' ') + "<Document><Titles/></Document></Content>";
}

// An element with one attribute more than any model has.
QByteArray manyAttributes()
{
    QByteArray attributes;
    for (int i = 0; i <= ReadingBudget::maximumAttributes; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    return "<a" + attributes + "/>";
}

// Elements nested a level deeper than any model nests them.
QByteArray tooDeep()
{
    const int depth = ReadingBudget::maximumDepth + 1;
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// A text of `length` bytes that does not compress, within every limit of a
// model file but its length: random bytes in one element, but for the '<'
// and '&' that would begin markup, laid out as the writer lays out elements.
QByteArray incompressibleText(qint64 length)
{
    const QByteArray head = "<Content>\n\t<Document>\n\t\t<a>";
    const QByteArray end = "</a>\n\t</Document>\n</Content>\n";
    std::mt19937 random(105);
    QByteArray text = head;
    text.reserve(int(length));
    while (text.size() < length - end.size()) {
        const char c = char(random() & 0xff);
        if (c != '<' && c != '&')
            text += c;
    }
    return text + end;
}

// Blanks in elements short enough that the text costs little to read, so
// that its length passes the limit long before its cost: `count` of them.
QByteArray shortElements(qint64 count)
{
    return QByteArray("<a>" + QByteArray(57, ' ') + "</a>").repeated(int(count));
}

// Empty unknown elements, one in `sparse` at random named otherwise: a text
// that costs two units every four bytes, and compresses far, but not as far
// as the same element again and again.
QByteArray sparselyVariedElements(int count, int sparse)
{
    std::mt19937 random(109);
    QByteArray elements(count * 4, Qt::Uninitialized);
    for (int at = 0; at < elements.size(); at += 4)
        elements.replace(at, 4, random() % sparse ? "<a/>" : "<b/>");
    return "<Content><Document>" + elements + "</Document></Content>";
}

// Empty unknown elements, each named by one of sixteen letters at random:
// two units every four bytes, which compress about 8 to 1, within the cost
// a file's size allows.
QByteArray randomlyNamedElements(int count)
{
    std::mt19937 random(109);
    QByteArray elements = QByteArray("<a/>").repeated(count);
    for (int at = 1; at < elements.size(); at += 4)
        elements[at] = char('a' + random() % 16);
    return "<Content><Document>" + elements + "</Document></Content>";
}

// A size in KB of compressed data as a message gives it, rounded up.
QString kilobytesOf(qint64 bytes)
{
    return QLocale().toString((bytes + 1023) / 1024);
}

// A size in MB as a message gives it.
QString megabytes(qint64 bytes)
{
    return QLocale().toString(double(bytes) / (1 << 20));
}

const QByteArray writtenText = "3d8a5f10c6b27e94a1f0d3c85e62b4a9";
// What the container inflates at a time.
const qint64 piece = 1 << 20;
const QByteArray olderText = "7f2c9e41d8a06b35c4e19f7a2d60b8c3";

} // namespace

class TestContainer : public QObject
{
    Q_OBJECT

    // Every text here meets the limits of a file a hundred times smaller;
    // tst_filelimits builds one at each real limit.
    const ScaledFileLimits scaled;

private slots:
    void packedLayoutAndBothChecksumTexts();
    void refusesDamage_data();
    void refusesDamage();
    void everyTruncationAndFlippedByteIsRefused();
    void filesWithAnyPath();
    void failedWriteKeepsTheOldFile();
    void whatCannotBeReadIsNotWritten_data();
    void whatCannotBeReadIsNotWritten();
    void openingSaysWhyAModelIsRefused_data();
    void openingSaysWhyAModelIsRefused();
    void tooLongATextCostsNoMoreThanTheLimit_data();
    void tooLongATextCostsNoMoreThanTheLimit();
    void statedSizeNoStreamGivesIsRefusedUninflated();
    void budgetCountsWhatTheTextBuilds_data();
    void budgetCountsWhatTheTextBuilds();
    void budgetOfManyElements_data();
    void budgetOfManyElements();
    void forgedStreamsHoldWhatTheyAreAskedFor();
    void forgedFilesCostWhatTheirSizeAllows_data();
    void forgedFilesCostWhatTheirSizeAllows();
    void namesPastTheReadersLongestAreRefused_data();
    void namesPastTheReadersLongestAreRefused();
};

void TestContainer::packedLayoutAndBothChecksumTexts()
{
    const QByteArray packed = NativeContainer::pack(sampleText);
    const QByteArray compressed = qCompress(sampleText, 9);
    QCOMPARE(packed, container(compressed, writtenText));
    QByteArray text;
    QCOMPARE(NativeContainer::unpack(packed, &text), Status::Ok);
    QCOMPARE(text, sampleText);
    // The reserved value is not tested, even where it begins as a text does.
    for (const QByteArray& reserved : {QByteArray("\x7f\x01"), QByteArray("\xFE\xFF"), QByteArray("\xFF\xFE"),
                                       QByteArray("\xEF\xBB"), QByteArray("\0<", 2)})
        for (const QByteArray& checksumText : {olderText, writtenText}) {
            QByteArray bytes = container(compressed, checksumText);
            bytes.replace(0, 2, reserved);
            text.clear();
            QCOMPARE(NativeContainer::unpack(bytes, &text), Status::Ok);
            QCOMPARE(text, sampleText);
        }
}

void TestContainer::refusesDamage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Status>("expected");

    const QByteArray good = NativeContainer::pack(sampleText);
    const QByteArray compressed = qCompress(sampleText, 9);
    QByteArray zeroed = compressed;
    zeroed.replace(4, zeroed.size() - 4, QByteArray(zeroed.size() - 4, 'x'));
    QByteArray huge = compressed;
    huge.replace(0, 4, lengthBytes(0x7FFFFFFFu));

    QTest::newRow("empty file") << QByteArray() << Status::Corrupt;
    QTest::newRow("one byte") << QByteArray(1, '\0') << Status::Corrupt;
    QTest::newRow("plain XML") << sampleText << Status::CannotLoad;
    QTest::newRow("wrong checksum text") << container(compressed, "0123456789abcdef0123456789abcdef")
                                         << Status::Corrupt;
    QTest::newRow("flag-only body") << QByteArray(2, '\0') + lengthBytes(1) + QByteArray(1, '\1') + lengthBytes(0)
                                    << Status::Corrupt;
    QTest::newRow("empty body") << QByteArray(2, '\0') + lengthBytes(0) + lengthBytes(0) << Status::Corrupt;
    QTest::newRow("null body") << QByteArray(2, '\0') + lengthBytes(0xFFFFFFFFu) << Status::Corrupt;
    QTest::newRow("huge body length") << good.left(2) + lengthBytes(0x7FFFFFF0u) + good.mid(6) << Status::Corrupt;
    QTest::newRow("huge checksum length") << good.left(good.size() - 24) + lengthBytes(0xFFFFFFF0u) + good.right(20)
                                          << Status::Corrupt;
    QTest::newRow("checksum valid, bytes do not decompress") << container(zeroed, writtenText) << Status::Corrupt;
    QTest::newRow("checksum valid, huge stated size") << container(huge, writtenText) << Status::Corrupt;
    QTest::newRow("checksum valid, empty text") << container(qCompress(QByteArray(), 9), writtenText)
                                                << Status::Corrupt;
    // A stream that expands past the bound, whatever size it states.
    QTest::newRow("bomb stating a small size") << container(compressedZeros(1000), writtenText) << Status::Corrupt;
    // A text too long to open is measured up to what it states, and must give that.
    QByteArray overstated = qCompress(modelTextOfLength(FileLimits::current().modelTextSize + 1), 9);
    overstated.replace(0, 4, lengthBytes(quint32(FileLimits::current().modelTextSize + 2)));
    QTest::newRow("too long a text, stating more") << container(overstated, writtenText) << Status::Corrupt;
    // A stated size is a hint: what a stream gives is what counts.
    QByteArray emptyStream(64, '\0');
    uLongf streamSize = uLongf(emptyStream.size());
    ::compress2(reinterpret_cast<Bytef*>(emptyStream.data()), &streamSize, reinterpret_cast<const Bytef*>(""), 0, 9);
    emptyStream.truncate(int(streamSize));
    QTest::newRow("no text, stating a byte") << container(lengthBytes(1) + emptyStream, writtenText)
                                             << Status::Corrupt;
    // The writer states the text's size, so any other is damage.
    QTest::newRow("stating a byte more than it holds")
        << container(compressedStating(sampleText, quint32(sampleText.size() + 1)), writtenText) << Status::Corrupt;
    QTest::newRow("stating a byte less than it holds")
        << container(compressedStating(sampleText, quint32(sampleText.size() - 1)), writtenText) << Status::Corrupt;
    const qint64 limit = FileLimits::current().modelTextSize;
    QTest::newRow("a byte past the limit, stating the limit")
        << container(compressedStating(modelTextOfLength(limit + 1), quint32(limit)), writtenText)
        << Status::Corrupt;
    // Inflated no further than a piece past the limit, a text that states
    // just that is too long, whatever comes after.
    QTest::newRow("further past the limit, stating a piece past")
        << container(compressedStating(modelTextOfLength(limit + 2 * piece), quint32(limit + piece)), writtenText)
        << Status::TooLarge;
    // Texts within the size bound that would build more than a model holds.
    QTest::newRow("objects past the budget") << NativeContainer::pack(textCosting(FileLimits::current().cost + 1))
                                             << Status::TooLarge;
    QTest::newRow("padding past the budget") << NativeContainer::pack(paddedText(int(FileLimits::current().textRun) + 1))
                                             << Status::TooLarge;
}

void TestContainer::refusesDamage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Status, expected);
    QByteArray text = "untouched";
    QCOMPARE(NativeContainer::unpack(bytes, &text), expected);
    QCOMPARE(text, QByteArray("untouched"));
    QVERIFY(!NativeContainer::messageFor(expected).isEmpty());
}

void TestContainer::everyTruncationAndFlippedByteIsRefused()
{
    const QByteArray good = NativeContainer::pack(sampleText);
    QByteArray text;
    for (int length = 0; length < good.size(); ++length)
        QVERIFY2(NativeContainer::unpack(good.left(length), &text) == Status::Corrupt,
                 qPrintable(QStringLiteral("length %1").arg(length)));
    for (int i = 2; i < good.size(); ++i) {
        QByteArray damaged = good;
        damaged[i] = char(damaged[i] ^ 0x10);
        QVERIFY2(NativeContainer::unpack(damaged, &text) != Status::Ok, qPrintable(QStringLiteral("byte %1").arg(i)));
    }
}

void TestContainer::filesWithAnyPath()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Träger – модель ✓.varou"));
    QVERIFY(NativeContainer::writeFile(path, sampleText));
    QByteArray text;
    QCOMPARE(NativeContainer::readFile(path, &text), Status::Ok);
    QCOMPARE(text, sampleText);
    QCOMPARE(NativeContainer::readFile(folder.filePath(QStringLiteral("absent.varou")), &text), Status::CannotLoad);

    // A pipe or device is never read; a file past the bound is refused unread.
    const QString pipe = folder.filePath(QStringLiteral("pipe.varou"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QCOMPARE(NativeContainer::readFile(pipe, &text), Status::CannotLoad);
    QCOMPARE(NativeContainer::readFile(QStringLiteral("/dev/zero"), &text), Status::CannotLoad);
    QFile sparse(folder.filePath(QStringLiteral("sparse.varou")));
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(largestModelFileSize() + 1));
    QCOMPARE(NativeContainer::readFile(sparse.fileName(), &text), Status::TooLarge);
    QCOMPARE(text, sampleText);
}

void TestContainer::failedWriteKeepsTheOldFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("model.varou"));
    QVERIFY(NativeContainer::writeFile(path, sampleText));
    AtomicWriteTesting::failNextWriteAfter(7);
    QVERIFY(!NativeContainer::writeFile(path, "<Content>something else</Content>"));
    QByteArray text;
    QCOMPARE(NativeContainer::readFile(path, &text), Status::Ok);
    QCOMPARE(text, sampleText);
}

void TestContainer::whatCannotBeReadIsNotWritten_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    const QLocale locale;
    QTest::newRow("as much as may be read") << textCosting(FileLimits::current().cost) << QString();
    // What is too large is said as the objects a user knows: how many there
    // are, and how many fit beside the rest (three elements of two units, bare
    // nodes of ten, bare load cases of seventeen).
    const auto tooLarge = [&locale](qint64 count, const char* objects, qint64 fitting) {
        return QString("The model is too large to save: it has %1 %2, more than the %3 that a model file may hold "
                       "beside its other objects.")
            .arg(locale.toString(count), QLatin1String(objects), locale.toString(fitting));
    };
    // Nodes with a value each, thirteen units, so that their text stays short
    // enough to be saved.
    const qint64 nodes = FileLimits::current().cost / 13 + 1;
    QTest::newRow("over the budget")
        << "<Content><Document><Structure>" + QByteArray("<Node><x/></Node>").repeated(int(nodes))
               + "</Structure></Document></Content>"
        << tooLarge(nodes, "nodes", (FileLimits::current().cost - 3 * 2) / 13);
    const qint64 loadCases = FileLimits::current().cost / 17 + inProportion(50000);
    QTest::newRow("few nodes, many load cases")
        << "<Content><Document>" + QByteArray("<LoadCase/>").repeated(int(loadCases)) + "<Structure>"
               + QByteArray("<Node/>").repeated(5) + "</Structure></Document></Content>"
        << tooLarge(loadCases, "load cases", (FileLimits::current().cost - 3 * 2 - 5 * 10) / 17);
    QTest::newRow("no text") << QByteArray() << QString("There is no model text to save.");
    QTest::newRow("longer than a model text")
        << "<Content>" + QByteArray(int(FileLimits::current().modelTextSize), ' ') + "</Content>"
        << QString("The model is too large to save: its text of %1 MB is over the %2 MB that a model file may hold.")
               .arg(locale.toString((FileLimits::current().modelTextSize >> 20) + 1),
                    locale.toString(FileLimits::current().modelTextSize >> 20));
    // The kind named is the one that costs most, not the one most numerous:
    // members of 30 units (18 and four values of 3) beside twice as many
    // nodes of 13.
    const qint64 groups = (FileLimits::current().cost - 3 * 2) / (2 * 13 + 30) + 1;
    QTest::newRow("members cost more than the nodes outnumbering them")
        << "<Content><Document><Structure>"
               + QByteArray("<Node><x/></Node><Node><x/></Node><Member><x/><x/><x/><x/></Member>").repeated(int(groups))
               + "</Structure></Document></Content>"
        << tooLarge(groups, "members", (FileLimits::current().cost - 3 * 2 - groups * 2 * 13) / 30);
    // Limits that are not of size: no model has what passes them, however small.
    const auto cannotBeSaved = [](const QString& why) { return "The model cannot be saved: " + why + "."; };
    QTest::newRow("document type") << QByteArray("<!DOCTYPE Content><Content><Document/></Content>")
                                   << cannotBeSaved("it declares a document type, which no model file has");
    QTest::newRow("too many attributes")
        << "<Content><Document>" + manyAttributes() + "</Document></Content>"
        << cannotBeSaved("an element has more than 64 attributes, which no model file has");
    QTest::newRow("nesting too deep") << tooDeep() << cannotBeSaved("its parts nest more than 256 deep");
    // What the reader would refuse for what it costs beside its file's size,
    // compressed as far as it goes, is stored in part as it is, and opens:
    // blank stretches past the unheld length, some thousand to one, and
    // elements varied at random, about 30 to 1 at two units each four bytes.
    const FileLimits limits = FileLimits::current();
    const QByteArray blanks = "<Content><Document>"
                        + ("<a>" + QByteArray(1017, ' ') + "</a>").repeated(int(limits.unheldText / 1024) + 1)
                        + "</Document></Content>";
    QVERIFY(blanks.size() > limits.textPerByte * NativeContainer::givingBytesOf(qCompress(blanks, 9)));
    QTest::newRow("text past what its file would allow") << blanks << QString();
    const QByteArray varied = sparselyVariedElements(int(limits.unheldCost), 8);
    const qint64 variedSize = NativeContainer::givingBytesOf(qCompress(varied, 9));
    QVERIFY(varied.size() < limits.textPerByte * variedSize && 2 * limits.unheldCost > limits.costPerByte * variedSize);
    QTest::newRow("cost past what its file would allow") << varied << QString();
}

// A model is saved only when it opens again; else the file on disk stays as it was.
void TestContainer::whatCannotBeReadIsNotWritten()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("model.varou"));
    QVERIFY(NativeContainer::writeFile(path, sampleText));
    QString why = "x";
    QCOMPARE(NativeContainer::writeFile(path, text, &why), reason.isEmpty());
    QCOMPARE(why, reason);
    QByteArray read;
    QCOMPARE(NativeContainer::readFile(path, &read), Status::Ok);
    QCOMPARE(read, reason.isEmpty() ? text : sampleText);
}

void TestContainer::openingSaysWhyAModelIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Status>("expected");
    QTest::addColumn<QString>("message");
    const qint64 limit = FileLimits::current().modelTextSize;
    const auto tooLarge = [](const QString& why) { return "The model is too large to open: " + why + "."; };
    const QString over = QStringLiteral("its %1 of %2 MB is over the %3 MB that a model file may hold");
    const QString limitInMegabytes = megabytes(limit);
    QTest::newRow("text as long as a model file holds")
        << NativeContainer::pack(modelTextOfLength(limit)) << Status::Ok << QString();
    QTest::newRow("text a byte longer")
        << NativeContainer::pack(modelTextOfLength(limit + 1)) << Status::TooLarge
        << tooLarge(over.arg("text", QLocale().toString((limit >> 20) + 1), limitInMegabytes));
    // The largest file of a model is the writer's of a text that it cannot shorten.
    const QByteArray incompressible = NativeContainer::pack(incompressibleText(limit));
    QVERIFY(incompressible.size() > limit);
    QTest::newRow("text as long as a model file holds, not compressed")
        << incompressible << Status::Ok << QString();
    QTest::newRow("text not compressed a byte longer")
        << NativeContainer::pack(incompressibleText(limit + 1)) << Status::TooLarge
        << tooLarge(over.arg("text", QLocale().toString((limit >> 20) + 1), limitInMegabytes));
    // Bytes after the checksum are let be, but no file larger than any model file is read.
    const QByteArray small = NativeContainer::pack(sampleText);
    const qint64 largest = largestModelFileSize();
    QTest::newRow("file as large as any holding a model")
        << small + QByteArray(int(largest - small.size()), 'j') << Status::Ok << QString();
    QTest::newRow("file a byte larger")
        << small + QByteArray(int(largest + 1 - small.size()), 'j') << Status::TooLarge
        << tooLarge(over.arg("file", QLocale().toString((largest >> 20) + 1), limitInMegabytes));
    QTest::newRow("run a byte longer than the longest")
        << NativeContainer::pack(paddedText(int(FileLimits::current().textRun) + 1)) << Status::TooLarge
        << tooLarge("it holds a text of more than " + megabytes(FileLimits::current().textRun) + " MB without a break");
    // Past a limit that is not one of size, a text is none that a model file holds.
    const auto cannotBeRead = [](const QString& why) { return "The text cannot be read: " + why + "."; };
    QTest::newRow("document type") << NativeContainer::pack("<!DOCTYPE Content><Content><Document/></Content>")
                                   << Status::Corrupt
                                   << cannotBeRead("it declares a document type, which no model file has");
    QTest::newRow("too many attributes")
        << NativeContainer::pack("<Content><Document>" + manyAttributes() + "</Document></Content>") << Status::Corrupt
        << cannotBeRead("an element has more than 64 attributes, which no model file has");
    QTest::newRow("nesting too deep") << NativeContainer::pack(tooDeep()) << Status::Corrupt
                                      << cannotBeRead("its parts nest more than 256 deep");
    QTest::newRow("name longer than the reader reads")
        << NativeContainer::pack("<Content><Document><a " + QByteArray(4097, 'n') + "=\"\"/></Document></Content>")
        << Status::Corrupt << cannotBeRead("it holds a name of more than 4,096 characters, which no model file has");
    // In another encoding, whatever structure its bytes seem to have.
    const QString wide = QString::fromUtf8(tooDeep());
    QTest::newRow("UTF-16") << NativeContainer::pack(QByteArray(reinterpret_cast<const char*>(wide.utf16()),
                                                                wide.size() * 2))
                            << Status::Corrupt << cannotBeRead("its text is not UTF-8");
    // A model's text saved as it is, not compressed, in UTF-8 behind its mark
    // or not, or in UTF-16 of either order, marked or not.
    const QString plainXml = QStringLiteral("It holds plain XML text, where a model file holds its text compressed.");
    QTest::newRow("plain XML") << sampleText << Status::CannotLoad << plainXml;
    QTest::newRow("plain XML behind UTF-8's mark") << "\xEF\xBB\xBF" + sampleText << Status::CannotLoad << plainXml;
    const QString sample = QString::fromUtf8(sampleText);
    for (const auto order : {QSysInfo::LittleEndian, QSysInfo::BigEndian}) {
        QByteArray wide;
        for (const QChar c : QChar(0xFEFF) + sample) {
            const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
            wide += order == QSysInfo::LittleEndian ? QByteArray(1, low) + high : QByteArray(1, high) + low;
        }
        const char* name = order == QSysInfo::LittleEndian ? "little" : "big";
        QTest::addRow("plain XML in UTF-16, %s end first, marked", name) << wide << Status::CannotLoad << plainXml;
        QTest::addRow("plain XML in UTF-16, %s end first", name) << wide.mid(2) << Status::CannotLoad << plainXml;
    }
    // Elements that no model has, past what the text written again may hold
    // however far it may be, are no model too large: "<a b="xx" c=""/>",
    // sixteen bytes that count nineteen written again with their line, "xx"
    // at random so that the file allows the text.
    std::mt19937 random(109);
    QByteArray parts;
    for (qint64 count = 0; count < limit / 16 - 4096; ++count)
        parts += "<a b=\"" + QByteArray::number(uint(random() % 256), 16).rightJustified(2, '0') + "\" c=\"\"/>";
    QTest::newRow("parts that no model has past the longest text")
        << NativeContainer::pack("<Content><Document>" + parts + "</Document></Content>") << Status::TooLarge
        << "The model is too costly to read: it holds more parts that no model has than a model file may hold.";
    // So too parts nested 250 deep, 1,750 bytes whose start and end tags
    // would stand on lines indented by 2 x (2 + 3 + ... + 251) = 63,500 tabs
    // and line ends, if they were written: 34 of them pass the longest text.
    // Each is named by one of sixteen letters at random.
    QByteArray nested;
    for (qint64 group = 0; group <= limit / 63500; ++group) {
        QByteArray names;
        for (int level = 0; level < 250; ++level)
            names += char('a' + random() % 16);
        for (int level = 0; level < 250; ++level)
            nested += QByteArray("<") + names.at(level) + ">";
        for (int level = 249; level >= 0; --level)
            nested += QByteArray("</") + names.at(level) + ">";
    }
    QTest::newRow("nested parts that no model has past the longest text")
        << NativeContainer::pack("<Content><Document>" + nested + "</Document></Content>")
        << Status::TooLarge
        << "The model is too costly to read: it holds more parts that no model has than a model file may hold.";
    // Past the cost, what passes the longest text after it does not hide
    // how many they are.
    QTest::newRow("parts past the cost, then past the longest text")
        << NativeContainer::pack(randomlyNamedElements(int(limit / 4 - 1024))) << Status::TooLarge
        << "The model is too large to open: its other parts are more than a model file may hold.";
}

// What is too large is said with its size beside the limit; a text that no
// model file holds is damage, with the reason.
void TestContainer::openingSaysWhyAModelIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Status, expected);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("model.varou")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QByteArray text = "untouched";
    QString why;
    QCOMPARE(NativeContainer::readFile(file.fileName(), &text, &why), expected);
    QCOMPARE(why, message);
    QCOMPARE(text == "untouched", expected != Status::Ok);
}

void TestContainer::tooLongATextCostsNoMoreThanTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Status>("expected");
    QTest::addColumn<QString>("message");
    // Whether the refusal took the text past the limit, as a message of its length must.
    QTest::addColumn<bool>("past");
    const qint64 limit = FileLimits::current().modelTextSize;
    const quint32 largest = 0xFFFFFFFFu;
    const auto stating = [](const QByteArray& text, qint64 statedSize) {
        return container(compressedStating(text, quint32(statedSize)), writtenText);
    };
    const auto tooLarge = [](const QString& why) { return "The model is too large to open: " + why + "."; };
    const auto asStated = [&tooLarge, limit](int megabytesStated) {
        return tooLarge(QString("its text is over the %1 MB that a model file may hold, and its file states %2 MB")
                            .arg(megabytes(limit), QLocale().toString(megabytesStated)));
    };
    const QString runTooLong =
        tooLarge("it holds a text of more than " + megabytes(FileLimits::current().textRun) + " MB without a break");
    const QByteArray farPast = "<Content><Document>" + shortElements((limit + 3 * piece) / 64);
    QTest::newRow("4 GiB stated, far less held") << stating(farPast, largest) << Status::TooLarge
                                                 << asStated(4096) << true;
    // Blanks compress about as far as zlib goes, and no file states more:
    // these are refused for their run, not as damage.
    QTest::newRow("64 MiB of blanks held as stated")
        << container(compressedRepeats(QByteArray(int(piece), ' '), 64 * piece, quint32(64 * piece)), writtenText)
        << Status::TooLarge << runTooLong << false;
    // Within a piece past the limit the length is known.
    QTest::newRow("held as stated, half a piece past the limit")
        << stating(modelTextOfLength(limit + piece / 2), limit + piece / 2) << Status::TooLarge
        << tooLarge(QString("its text of %1 MB is over the %2 MB that a model file may hold")
                        .arg(QLocale().toString((limit >> 20) + 1), megabytes(limit)))
        << true;
    QTest::newRow("giving more than stated, within a piece past")
        << stating(modelTextOfLength(limit + piece / 2 + 1), limit + piece / 2) << Status::Corrupt << QString()
        << true;
    QTest::newRow("small model stating 4 GiB") << stating(sampleText, largest) << Status::Corrupt << QString()
                                               << false;
    // The budget's own limits come sooner, whatever is stated; one met in the
    // piece that ends at the limit says nothing of the length.
    QTest::newRow("run of blanks up to the limit, 4 GiB stated")
        << stating("<Content>" + shortElements(piece / 64) + QByteArray(int(limit + 3 * piece), ' '), largest)
        << Status::TooLarge << runTooLong << false;
    QTest::newRow("objects past the cost, 4 GiB stated")
        << stating("<Content><Document>" + QByteArray("<a/>").repeated(int(limit + 3 * piece) / 4), largest)
        << Status::TooLarge << tooLarge("its objects are more than a model file may hold") << false;
    QTest::newRow("document type, 4 GiB stated") << stating("<!DOCTYPE Content>" + farPast, largest)
                                                 << Status::Corrupt
                                                 << "The text cannot be read: it declares a document type, which no "
                                                    "model file has."
                                                 << false;
}

// However much a file states, its text is inflated no further than a piece
// past the limit, and what is said of its length is what was inflated.
void TestContainer::tooLongATextCostsNoMoreThanTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Status, expected);
    QFETCH(QString, message);
    QFETCH(bool, past);
    QByteArray text = "untouched";
    QString why;
    QCOMPARE(NativeContainer::unpack(bytes, &text, &why), expected);
    QCOMPARE(why, message);
    QCOMPARE(text, QByteArray("untouched"));
    const qint64 inflated = NativeContainer::InflationTesting::lastInflated();
    QVERIFY2(inflated <= FileLimits::current().modelTextSize + piece, qPrintable(QString::number(inflated)));
    QCOMPARE(inflated > FileLimits::current().modelTextSize, past);
    // Whatever the road out, zlib's state has gone with it.
    QCOMPARE(NativeContainer::InflationTesting::zlibBlocksHeld(), 0);
}

// zlib gives at most about 1032 bytes a byte, so a size stated past 1100
// times the compressed bytes, or a size of nothing, is damage that costs no
// inflating; up to that, the stream is inflated, and must give what it
// states.
void TestContainer::statedSizeNoStreamGivesIsRefusedUninflated()
{
    QByteArray compressed = qCompress(sampleText, 9);
    const auto unpackStating = [&compressed](quint32 statedSize, QByteArray* text) {
        compressed.replace(0, 4, lengthBytes(statedSize));
        return NativeContainer::unpack(container(compressed, writtenText), text);
    };
    QByteArray text;
    QCOMPARE(unpackStating(quint32(sampleText.size()), &text), Status::Ok);
    QCOMPARE(text, sampleText);
    text = "untouched";
    QCOMPARE(unpackStating(quint32(compressed.size()) * 1100, &text), Status::Corrupt);
    QCOMPARE(text, QByteArray("untouched"));
    QCOMPARE(NativeContainer::InflationTesting::lastInflated(), sampleText.size());
    for (const quint32 statedSize : {quint32(compressed.size()) * 1100 + 1, 0u}) {
        text = "untouched";
        QCOMPARE(unpackStating(statedSize, &text), Status::Corrupt);
        QCOMPARE(text, QByteArray("untouched"));
        QCOMPARE(NativeContainer::InflationTesting::lastInflated(), 0);
    }
}

void TestContainer::budgetCountsWhatTheTextBuilds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<bool>("within");
    const auto row = [](const char* name, const QByteArray& text, qint64 cost, bool within = true) {
        QTest::newRow(name) << text << cost << within;
    };

    // Every element costs two, a value inside an object three, an object what
    // its memory is worth where the reader makes one.
    row("names in any case", "<Content><Document><Structure><Node ref=\"1\"/><node\n/><NODE>x</NODE></Structure>", 36);
    row("every object in its place",
        "<Content><Document>"
        "<GeometryGroup ref=\"1\"><Name>G</Name></GeometryGroup><LoadCase ref=\"2\"/><GravityCase ref=\"3\"/>"
        "<SwayCase ref=\"4\"/><Combination ref=\"5\"><Factor ref=\"2\">1</Factor></Combination>"
        "<ViewPointMemory><index>1</index><ViewPoint><distance>9</distance></ViewPoint></ViewPointMemory>"
        "<Structure><Support ref=\"6\"/><SectionType ref=\"7\"><CrossSection/><Material/></SectionType>"
        "<LoadAxis ref=\"8\"/><MemberAxis ref=\"9\"/><Node ref=\"10\"><Support>6</Support></Node><Node ref=\"11\"/>"
        "<Member ref=\"12\"><NodeA>10</NodeA><NodeB>11</NodeB><SectionType>7</SectionType><Axis>9</Axis></Member>"
        "<PointLoad ref=\"13\"><Member>12</Member><LoadAxis>8</LoadAxis><LoadCase>2</LoadCase>"
        "<Pair position=\"0.5\">1</Pair></PointLoad><TorqueLoad ref=\"14\"><Member>12</Member></TorqueLoad>"
        "<TrapezoidLoad ref=\"15\"><Member>12</Member><Pair position=\"0\">1</Pair><Pair position=\"1\">2</Pair>"
        "</TrapezoidLoad></Structure>"
        "<Selection><ref count=\"2\">10</ref></Selection>"
        "<Reports><Report ref=\"16\"><Block><Item chapter=\"a\"><Block><LoadCase>2</LoadCase></Block></Item></Block>"
        "</Report></Reports></Document>"
        "<ViewPoint><distance>9</distance></ViewPoint><CurrentState><loadCase>2</loadCase></CurrentState></Content>",
        4 + 20 + 3 * 17 + 20 + 2 + 3 + 30 + 2 + 10 + 30 + 10 + 10 + 13 + 10 + 30 + 27 + 18 + 24 + 8 + 21 + 5 + 5);
    // A reference names an object that stands elsewhere: it costs what any element does.
    row("references are no objects",
        "<Content><Document><Structure><Node ref=\"1\"/><Member ref=\"2\"><NodeA>1</NodeA><NodeB>1</NodeB>"
        "<SectionType>1</SectionType><Axis>1</Axis><Group>1</Group></Member></Structure>",
        6 + 10 + 18 + 5 * 3);
    row("unknown and empty elements", "<a/><b></b><NodeA>1</NodeA><Nodes/><node2/>", 5 * 2);
    row("object names outside their lists",
        "<Content><Node/><Document><Member/><Report/><ViewPoint/></Document><Member/></Content>", 7 * 2);
    row("unknown elements keep their list", "<Content><Document><Structure><Group><Node/></Group></Structure>", 18);
    row("namespace prefixes", "<Content><Document><Structure><x:Node/><y1:node></y1:node></Structure>", 26);
    row("names outside ASCII", "<Content><Document><Structure><Nod\xc3\xa9/><\xe2\x84\xaaNode/></Structure>", 5 * 2);
    // A comment, character data or an instruction is a token, as dear as an element.
    row("markup in comments, data, instructions and values",
        "<Content><Document><Structure><!-- <Node> --><![CDATA[<Node>]]><?pi <Node>?>"
        "<Node a=\"/>\" b='>'/></Structure>",
        16 + 3 * 2);
    row("entity and character references", "<a>x&lt;y&#65;&amp;</a><b c=\"&quot;\" d='&apos;&gt;'/>", 2 * 2 + 6 * 2);
    row("end tags close their element", "<Content><Document><Structure><Node></Node></Structure><Member/>", 18);
    row("longest names and longer ones",
        "<Content><Document><Structure><trapezoidload/><trapezoidloads/><viewpointmemory/></Structure>", 25);
    row("document type", "<!DOCTYPE Content><Content/>", 0, false);
    row("as much as allowed", textCosting(FileLimits::current().cost), FileLimits::current().cost);
    row("one element more", textCosting(FileLimits::current().cost + 1), FileLimits::current().cost + 1, false);
    const int depth = ReadingBudget::maximumDepth;
    row("nesting as deep as allowed", QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth),
        depth * 2);
    row("one level deeper", QByteArray("<a>").repeated(depth + 1) + QByteArray("</a>").repeated(depth + 1),
        (depth + 1) * 2, false);
    row("longest run", paddedText(int(FileLimits::current().textRun)),
        3 * 2 + (int(FileLimits::current().textRun) - 64) / 6);
    row("run one byte longer", paddedText(int(FileLimits::current().textRun) + 1), 2, false);
    row("'>' ends a run",
        "<a>" + QByteArray(int(FileLimits::current().textRun), ' ') + ">" + QByteArray(int(FileLimits::current().textRun), ' ')
            + "</a>",
        2 + (2 * int(FileLimits::current().textRun) + 1 - 64) / 6);
    // Wherever the pieces are cut, a '>' read before the run grew long ends it.
    const int threeQuarters = int(FileLimits::current().textRun) / 4 * 3;
    row("'>' ends a run before it is long",
        "<a>" + QByteArray(threeQuarters, 'n') + ">" + QByteArray(threeQuarters, 'n') + "</a>",
        2 + (2 * threeQuarters + 1 - 64) / 6);
    row("run inside a tag", "<Node" + QByteArray(int(FileLimits::current().textRun) + 1, ' ') + "/>", 0, false);
    // Two attributes come with an element, each further one costs a unit;
    // more than any model has are damage.
    row("attributes past two", "<a b=\"1\" c='2' d=\"3\" e=''/><f g=\"\" h=\"\"/>", 2 + 2 + 2);
    const QByteArray attributes = manyAttributes();
    row("one attribute too many", attributes, 2 + 63 + (attributes.size() - 2 - 64) / 6, false);
    // Past 64 characters in a stretch, every six weigh a unit, in a tag, a
    // value or a text between tags.
    row("long texts",
        "<a>" + QByteArray(64, 'x') + "</a><b c=\"" + QByteArray(100, 'y') + "\"/><d>" + QByteArray(1064, 'z')
            + "</d>",
        3 * 2 + (107 - 64 + 1064 - 64) / 6);
    // The last units of the cost in the characters of a text: the root, the
    // document, the element that holds the text and the unknown ones before
    // it at two units each, then a unit for every 6 characters past 64.
    const qint64 cost = FileLimits::current().cost;
    const qint64 units = 2 - (cost - 3 * 2) % 2;
    const auto textAfterElements = [cost, units](qint64 characterUnits) {
        return "<Content><Document>" + QByteArray("<a/>").repeated(int((cost - 3 * 2 - units) / 2)) + "<a>"
               + QByteArray(int(64 + 6 * characterUnits), 'x') + "</a></Document></Content>";
    };
    row("as much as allowed, the last in characters", textAfterElements(units), cost);
    row("a unit more in characters", textAfterElements(units + 1), cost + 1, false);
    // Comments are written again by no writer, but the budget counts them in
    // the saved text, each but its '<' and '>', as it does a start tag with
    // its line: "<a>" and "</a>" count 8, the comments the rest of the longest
    // text, 1,024 bytes each but the last. Each past 64 characters weighs too.
    const qint64 body = FileLimits::current().modelTextSize - 8;
    const int comments = int(body / 1024) - 1;
    const qint64 last = body - comments * qint64(1024);
    const auto commented = [comments](qint64 lastComment) {
        return "<a>" + ("<!--" + QByteArray(1019, 'c') + "-->").repeated(comments) + "<!--"
               + QByteArray(int(lastComment - 5), 'c') + "--></a>";
    };
    row("saved as long as a model text may be", commented(last),
        2 + (comments * (1024 - 64) + last - 64) / 6 + 2 * (comments + 1));
    row("a byte longer", commented(last + 1), 2 + (comments * (1024 - 64) + last + 1 - 64) / 6 + 2 * (comments + 1),
        false);
}

// However the text is cut into pieces, as an inflating stream hands them
// over, the budget counts the same.
void TestContainer::budgetCountsWhatTheTextBuilds()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, cost);
    QFETCH(bool, within);
    for (const int piece : {1, 5, 4096, int(text.size())}) {
        if (piece < 4096 && text.size() > 100000)
            continue; // byte by byte only where it stays quick
        XmlTextBudget budget;
        for (int at = 0; at < text.size(); at += piece)
            budget.take(text.constData() + at, qMin(piece, text.size() - at));
        QCOMPARE(budget.isExceeded(), !within);
        QCOMPARE(budget.cost(), cost);
        QCOMPARE(budget.describeExcess().isEmpty(), within);
    }
}

void TestContainer::budgetOfManyElements_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("within");
    const QByteArray document = "<Content><Document>";
    const QByteArray structure = document + "<Structure><Node ref=\"1\"/><Node ref=\"2\"/>"
                                 "<Member ref=\"3\"><NodeA>1</NodeA><NodeB>2</NodeB></Member>";
    // What the program saves must open again, references and all.
    QTest::newRow("point loads on one member (1.4 million)")
        << structure
        << QByteArray("<PointLoad ref=\"9\"><Member>3</Member><LoadAxis>4</LoadAxis><LoadCase>5</LoadCase>"
                      "<Pair position=\"0.5\">-1</Pair></PointLoad>")
        << int(inProportion(1400000)) << true;
    // Files that earlier versions saved and opened again. Each count is the
    // one at the real limits, in proportion to those in force.
    QTest::newRow("named, coloured load cases (1.75 million)")
        << document << QByteArray("<LoadCase ref=\"7\"><Name>Case 7</Name><Colour>#ffff0000</Colour></LoadCase>")
        << int(inProportion(1750000)) << true;
    QTest::newRow("geometry groups (1.6 million)")
        << document
        << QByteArray("<GeometryGroup ref=\"7\"><Name>Group 7</Name><Colour>#ff00ff00</Colour><Purpose>1</Purpose>"
                      "</GeometryGroup>")
        << int(inProportion(1600000)) << true;
    // Small files that would cost seconds or gigabytes to read.
    QTest::newRow("empty unknown elements (60 million)") << document << QByteArray("<a/>")
                                                         << int(inProportion(60000000)) << false;
    // Reading an element takes about as long as two units of a node: 40
    // million of them would take as long as 80 million units' worth of nodes.
    QTest::newRow("empty unknown elements (39,990,000)") << document << QByteArray("<a/>")
                                                          << int(inProportion(39990000)) << false;
    // Saved, each written with its reference and position: 4.4 million x 64
    // bytes at least, more than the 256 MB a model file may hold, within its
    // cost.
    QTest::newRow("bare nodes (4.4 million)") << document + "<Structure>" << QByteArray("<Node/>")
                                               << int(inProportion(4400000)) << false;
    QTest::newRow("stored view points (3,999,990)")
        << document + "<ViewPointMemory>" << QByteArray("<index>7</index><ViewPoint/>") << int(inProportion(3999990))
        << false;
}

// Texts far larger than a test should hold, handed over a piece at a time.
void TestContainer::budgetOfManyElements()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, element);
    QFETCH(int, count);
    QFETCH(bool, within);
    XmlTextBudget budget;
    budget.take(head);
    const int perPiece = 1000;
    const QByteArray piece = element.repeated(perPiece);
    for (int left = count; left > 0 && !budget.isExceeded(); left -= perPiece)
        budget.take(left >= perPiece ? piece : element.repeated(left));
    QCOMPARE(budget.isExceeded(), !within);
}

VARO_APPLESS_TEST_MAIN(TestContainer)
// The helpers that forge streams for these tests give what they are asked
// for: every byte, a stream that ends, whatever the length's remainder and
// however far one call's output runs past a buffer; and a stated size that
// zlib's 1032:1 would let the bytes held give.
void TestContainer::forgedStreamsHoldWhatTheyAreAskedFor()
{
    const auto inflated = [](const QByteArray& compressed, int room) {
        QByteArray text(room, '\0');
        uLongf length = uLongf(room);
        const int status = ::uncompress(reinterpret_cast<Bytef*>(text.data()), &length,
                                        reinterpret_cast<const Bytef*>(compressed.constData() + 4),
                                        uLong(compressed.size() - 4));
        return status == Z_OK ? text.left(int(length)) : QByteArray("damaged");
    };
    QCOMPARE(inflated(compressedRepeats("abc", 7, 7), 8), QByteArray("abcabca"));
    const QByteArray chunk = incompressibleText(3 << 16);
    QCOMPARE(inflated(compressedRepeats(chunk, 2 * chunk.size(), 0, 1), 2 * chunk.size() + 1), chunk + chunk);

    const QByteArray stating = compressedStating(sampleText, 1u << 30);
    QCOMPARE(qFromBigEndian<quint32>(stating.constData()), 1u << 30);
    QVERIFY(qint64(stating.size()) * 1032 >= qint64(1) << 30);
    QCOMPARE(inflated(stating, sampleText.size() + 1), sampleText);
}

void TestContainer::forgedFilesCostWhatTheirSizeAllows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Status>("expected");
    QTest::addColumn<QString>("message");
    const QString cannotBeRead = "The text cannot be read: it holds a name of more than 4,096 characters, which no "
                                 "model file has.";
    for (int kind = 0; kind < int(std::size(forgedKinds)); ++kind) {
        const Forgery forgery = forgedKinds[kind].forgery;
        // Too costly unless damaged: whichever of its text or its cost passes first.
        QTest::newRow(forgedKinds[kind].name)
            << kind
            << (forgery == Forgery::UnderstatedHeader || forgery == Forgery::LongNames ? Status::Corrupt
                                                                                        : Status::TooLarge)
            << (forgery == Forgery::LongNames ? cannotBeRead : QString());
    }
}

// A file forged to cost far more than its size is refused after inflating
// no more text, and charging no more units, than its compressed stream
// allows: the most one step charges past that is a stretch of the longest
// run, or an element's own units and attributes.
void TestContainer::forgedFilesCostWhatTheirSizeAllows()
{
    QFETCH(int, kind);
    QFETCH(Status, expected);
    QFETCH(QString, message);
    const FileLimits limits = FileLimits::current();
    qint64 giving = 0;
    const QByteArray compressed = forgedStream(forgedKinds[kind].forgery, &giving);
    const qint64 size = compressed.size();
    // Padded, a file would allow its text and cost if every byte counted.
    const bool padded = giving < size;
    const quint32 stated = qFromBigEndian<quint32>(compressed.constData());
    QCOMPARE(padded, kind >= int(Forgery::PaddedAfterTheStream));
    if (padded)
        QVERIFY(stated < limits.textFor(size) && stated / 7 * 13 < limits.costFor(size));
    QByteArray text = "untouched";
    QString why;
    QCOMPARE(NativeContainer::unpack(NativeContainer::packCompressed(compressed), &text, &why), expected);
    QCOMPARE(text, QByteArray("untouched"));
    if (expected == Status::TooLarge) {
        // Said of the bytes that gave text: the stream's but for zlib's own
        // ten bytes around the blocks, and those of the one that flushes
        // before empty ones.
        const auto message = [](const QString& kilobytes) {
            return QStringList{
                ReadingBudget::tooCostlyToRead(
                    QString("its text is more than 84 times as long as its %1 KB of compressed data").arg(kilobytes)),
                ReadingBudget::tooCostlyToRead(
                    QString("its parts take longer to read than 945 nodes for each KB of its %1 KB of compressed "
                            "data")
                        .arg(kilobytes))};
        };
        QVERIFY2((message(kilobytesOf(giving)) + message(kilobytesOf(giving - 16))).contains(why),
                 qPrintable(why));
    } else {
        QCOMPARE(why, message);
    }
    const qint64 inflated = NativeContainer::InflationTesting::lastInflated();
    const qint64 charged = NativeContainer::InflationTesting::lastCharged();
    QVERIFY2(inflated <= limits.textFor(size) + 1, qPrintable(QString::number(inflated)));
    QVERIFY2(charged <= limits.costFor(size) + limits.textRun / ReadingBudget::charactersPerUnit + 255
                            + ReadingBudget::maximumAttributes,
             qPrintable(QString::number(charged)));
    // Far short of the text it holds: every forgery states a text past a
    // hundred times what its file allows, but the one that states too little
    // and those padded.
    QVERIFY(stated == 1000 || padded || stated > 100 * limits.textFor(size) / 160);
    QCOMPARE(NativeContainer::InflationTesting::zlibBlocksHeld(), 0);
}

void TestContainer::namesPastTheReadersLongestAreRefused_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    QTest::addRow("element") << QByteArray("<") << QByteArray("/>");
    QTest::addRow("attribute") << QByteArray("<a ") << QByteArray("=\"\"/>");
    QTest::addRow("instruction") << QByteArray("<?") << QByteArray("?>");
    QTest::addRow("entity") << QByteArray("<a>&") << QByteArray(";</a>");
}

// The XML reader reads no name past 4,096 characters: the budget refuses it
// at once, before the rest of a text is inflated, however it is cut.
void TestContainer::namesPastTheReadersLongestAreRefused()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    for (const int piece : {1, 7, 1 << 16}) {
        for (const int length : {4096, 4097}) {
            // Two-byte characters count once each.
            for (const QByteArray& character : {QByteArray("n"), QByteArray("\xc3\xa9")}) {
                const QByteArray text = head + character.repeated(length) + tail;
                XmlTextBudget budget;
                for (int at = 0; at < text.size(); at += piece)
                    budget.take(text.constData() + at, qMin(piece, text.size() - at));
                QCOMPARE(budget.isExceeded(), length > 4096);
                QCOMPARE(budget.exceededLimit() == XmlTextBudget::Limit::Name, length > 4096);
            }
        }
    }
}

#include "tst_container.moc"
