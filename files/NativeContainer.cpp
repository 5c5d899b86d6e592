#include "NativeContainer.h"

#include "FileUtilities.h"
#include "ReadingBudget.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <atomic>
#include <cstdlib>
#include <new>

#include <zlib.h>

namespace NativeContainer {

namespace {

// Files of the modelling edition carry the first text; this edition writes the second.
const char* const checksumTexts[] = {"7f2c9e41d8a06b35c4e19f7a2d60b8c3", "3d8a5f10c6b27e94a1f0d3c85e62b4a9"};
constexpr int writtenChecksumText = 1;
constexpr quint32 nullArrayLength = 0xFFFFFFFFu;
// zlib cannot expand by more than about 1032:1, so a larger stated size is damage,
// and refusing it keeps a forged header from asking for gigabytes.
constexpr qint64 maximumExpansion = 1100;
// How much is inflated before the budget looks at it.
constexpr qint64 outputPiece = qint64(1) << 20;
// A SHA-1 digest.
constexpr qint64 checksumSize = 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("NativeContainer", text);
}

// A size in whole megabytes, rounded up.
qint64 megabytesAbove(qint64 size)
{
    return (size + (1 << 20) - 1) >> 20;
}

// What is longer than a model file may hold, beside the limit: a file, or
// the text it holds.
QString overTheLength(qint64 size, bool file)
{
    const double limit = inMegabytes(FileLimits::current().modelTextSize);
    return (file ? tr("its file of %L1 MB is over the %L2 MB that a model file may hold")
                 : tr("its text of %L1 MB is over the %L2 MB that a model file may hold"))
        .arg(megabytesAbove(size))
        .arg(limit);
}

// A text read only as far as the limit and a piece past it: how long it is
// is known only from its file.
QString overTheLengthAsStated(qint64 statedSize)
{
    return tr("its text is over the %L1 MB that a model file may hold, and its file states %L2 MB")
        .arg(inMegabytes(FileLimits::current().modelTextSize))
        .arg(megabytesAbove(statedSize));
}

// The largest container of the longest model text: the reserved value, the
// body's length, its scramble flag, Qt's stated size and zlib's bound for
// the text compressed, then the checksum with its length. No larger file
// holds a model this version reads.
qint64 largestFileSize()
{
    const qint64 text = FileLimits::current().modelTextSize;
    return 2 + 4 + 1 + 4 + qint64(compressBound(uLong(text))) + 4 + checksumSize;
}

// What the last unpacking inflated, and the blocks of zlib's state not yet
// given back, for InflationTesting.
std::atomic<qint64> inflated{0};
std::atomic<qint64> charged{0};
std::atomic<int> zlibBlocks{0};

voidpf allocateCounted(voidpf, uInt items, uInt size)
{
    voidpf block = std::calloc(items, size);
    if (block)
        ++zlibBlocks;
    return block;
}

void freeCounted(voidpf, voidpf block)
{
    --zlibBlocks;
    std::free(block);
}

// The bytes of a zlib stream that give text, which are what a file's text
// and its cost are held to (FileLimits::textFor): each block counts its
// bytes, but no more of them than the text it gives. So a block that expands
// counts them all, a stored block only its text, one to one, as a file that
// held the text as it is would, and what gives no text (empty blocks, the
// stream's header and checksum, bytes past its end) counts nothing: no byte
// buys more text or cost than the reader was given for it, and a file
// padded to a size buys no more than it held before.
class GivingBytes
{
public:
    // At the end of a block, or of the stream: the input and output counts so far.
    void endBlock(qint64 totalIn, qint64 totalOut)
    {
        const qint64 in = totalIn - blockIn;
        const qint64 out = totalOut - blockOut;
        counted += qMin(in, out);
        blockIn = totalIn;
        blockOut = totalOut;
    }
    qint64 bytes() const { return counted; }

private:
    qint64 blockIn = 0;
    qint64 blockOut = 0;
    qint64 counted = 0;
};

// Inflates Qt's layout (a 32-bit stated size, then a zlib stream). The
// stated size is the text's, which the writer states: a stream that gives
// more or less is damaged. The output never grows past what the stream's
// size allows (FileLimits::textFor), nor past the longest model text, so a
// forged stream cannot ask for more. The text is held to the reading budget,
// and to what the stream's size allows it to cost, as it comes out, so a
// stream that would build more than a model may stops before the rest of it
// is built. Over the budget's cost, the rest of a text that may be whole is
// inflated into one piece again and again, and only counted, so that the
// user learns how large the model is. A text stated longer than a model
// text is only counted, and no further than a piece past that longest text,
// whatever its file states: one that ends where it states within that is
// too long by as much, one that goes on is longer than the limit and no more
// is known, and any other is damaged. *why says what is too large or too
// costly, or why a text the budget refused for another limit is none that a
// model file holds. For Ok, *giving is the count of bytes that gave its text
// (GivingBytes), to which the text and its cost are held once the stream
// ends, as they are to the whole stream's size while it is inflated.
Status inflateBounded(const QByteArray& compressed, QByteArray* text, QString* why, qint64* giving)
{
    const FileLimits limits = FileLimits::current();
    const qint64 maximumTextSize = limits.modelTextSize;
    const quint32 statedSize = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(compressed.constData()));
    if (statedSize == 0 || qint64(statedSize) > compressed.size() * maximumExpansion)
        return Status::Corrupt;
    const bool tooLong = statedSize > maximumTextSize;
    const qint64 allowed = limits.textFor(compressed.size());
    // A byte past what may be kept tells a stream that gives more than it
    // may; the piece past the longest text says that a text is too long.
    const qint64 most = qMin(allowed + 1, tooLong ? qMin<qint64>(qint64(statedSize) + 1, maximumTextSize + outputPiece)
                                                  : qint64(statedSize) + 1);
    // Only a text that may be whole is counted past the cost, by the kinds
    // of its objects.
    XmlTextBudget budget(!tooLong);
    budget.holdToFileOf(compressed.size());

    z_stream stream = {};
    stream.zalloc = allocateCounted;
    stream.zfree = freeCounted;
    if (inflateInit(&stream) != Z_OK)
        return Status::Corrupt;
    struct End
    {
        z_stream* stream;
        const XmlTextBudget* budget;
        ~End()
        {
            inflated.store(qint64(stream->total_out), std::memory_order_relaxed);
            charged.store(budget->cost(), std::memory_order_relaxed);
            inflateEnd(stream);
        }
    } end{&stream, &budget};

    // Room for the size stated, which only the pages written take from
    // memory; the budget sees the text a piece at a time as it comes out.
    QByteArray out;
    if (!tooLong)
        out.reserve(int(most));
    QByteArray counted;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData() + 4));
    stream.avail_in = uInt(compressed.size() - 4);
    bool ended = false;
    GivingBytes givingBytes;
    bool stalled = false;
    while (qint64(stream.total_out) < most) {
        const qint64 before = qint64(stream.total_out);
        // A piece ends where the file's size allows no more, so that the
        // budget has seen all the text within it before the next byte passes it.
        const qint64 room = qMin(qMin(outputPiece, most - before), before < allowed ? allowed - before : most);
        char* piece = nullptr;
        if (tooLong || budget.isExceeded()) {
            if (counted.isEmpty()) {
                out = QByteArray();
                counted.resize(int(outputPiece));
            }
            piece = counted.data();
        } else {
            out.resize(int(before + room));
            piece = out.data() + before;
        }
        stream.avail_out = uInt(room);
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        const qint64 taken = qint64(stream.total_in);
        // As far as the piece goes, but a block at a time, so that each
        // block is counted by what it gives.
        int result = Z_OK;
        do {
            result = inflate(&stream, Z_BLOCK);
            if (result == Z_STREAM_END || (result == Z_OK && (stream.data_type & 128)))
                givingBytes.endBlock(qint64(stream.total_in), qint64(stream.total_out));
        } while (result == Z_OK && stream.avail_out > 0 && stream.avail_in > 0);
        budget.take(piece, qint64(stream.total_out) - before);
        ended = result == Z_STREAM_END;
        if (ended)
            break;
        // Past the cost a text that may be whole is counted on; past any other limit it stops,
        // but for the length written again of one stated too long, which its own length says better.
        const XmlTextBudget::Limit exceeded = budget.exceededLimit();
        if (exceeded != XmlTextBudget::Limit::None
            && exceeded != (tooLong ? XmlTextBudget::Limit::SavedSize : XmlTextBudget::Limit::Cost))
            break;
        if (result != Z_OK && result != Z_BUF_ERROR)
            return Status::Corrupt;
        if (stream.avail_out > 0 && stream.avail_in == 0)
            return Status::Corrupt; // the input ended inside the stream
        // A call that moves nothing twice over would move nothing ever.
        const bool moved = qint64(stream.total_in) != taken || qint64(stream.total_out) != before;
        if (!moved && stalled)
            return Status::Corrupt;
        stalled = !moved;
    }
    const qint64 total = qint64(stream.total_out);
    const auto tooCostly = [why](const QString& what) {
        if (why)
            *why = ReadingBudget::tooCostlyToRead(what);
        return Status::TooLarge;
    };
    // Past what its file allows, nothing else about the text is known.
    if (!ended && total > allowed)
        return tooCostly(ReadingBudget::textPastItsFile(compressed.size()));
    if (budget.exceededLimit() == XmlTextBudget::Limit::FileCost)
        return tooCostly(budget.describeExcess());
    // A stream that gives more or less than it states is damaged, whatever it holds.
    if (ended ? total != qint64(statedSize) : total > qint64(statedSize))
        return Status::Corrupt;
    // Whole, the text is held to the bytes that gave it, no longer to all of them.
    const qint64 givingSize = givingBytes.bytes();
    if (ended && total > limits.textFor(givingSize))
        return tooCostly(ReadingBudget::textPastItsFile(givingSize));
    if (ended && budget.cost() > limits.costFor(givingSize))
        return tooCostly(ReadingBudget::costPastItsFile(givingSize));
    // Past the limit, the length is what is said, as far as it is known.
    if (tooLong && (ended || total > maximumTextSize)) {
        if (why)
            *why = ReadingBudget::tooLargeToOpen(ended ? overTheLength(total, false)
                                                       : overTheLengthAsStated(statedSize));
        return Status::TooLarge;
    }
    if (budget.isExceeded()) {
        if (why)
            *why = budget.refusalToOpen();
        return budget.isTooLarge() ? Status::TooLarge : Status::Corrupt;
    }
    if (!ended || total > maximumTextSize)
        return Status::Corrupt;
    out.truncate(int(total));
    *text = out;
    *giving = givingSize;
    return Status::Ok;
}

QByteArray checksumWith(const QByteArray& compressed, int text)
{
    return computeChecksum(compressed + QByteArray(checksumTexts[text]));
}

void appendLengthAndBytes(QByteArray& out, const QByteArray& bytes)
{
    uchar length[4];
    qToBigEndian<quint32>(quint32(bytes.size()), length);
    out.append(reinterpret_cast<const char*>(length), 4);
    out.append(bytes);
}

// Reads one length-prefixed array at *offset; false when the stated length
// runs past the bytes that remain.
bool takeLengthAndBytes(const QByteArray& in, int* offset, QByteArray* bytes)
{
    if (in.size() - *offset < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(in.constData() + *offset));
    *offset += 4;
    if (length == nullArrayLength || length > quint32(in.size() - *offset))
        return false;
    *bytes = in.mid(*offset, int(length));
    *offset += int(length);
    return true;
}

// A model's text saved as it is, by hand or by another program.
Status plainXml(QString* why)
{
    if (why)
        *why = tr("It holds plain XML text, where a model file holds its text compressed.");
    return Status::CannotLoad;
}

// Whether the bytes begin as an XML text behind UTF-8's byte-order mark, or
// in UTF-16 of either order, with or without one. A container's reserved
// value is never tested, so these may begin one: they name a file only where
// it is no sound container.
bool beginsAsMarkedOrWideXml(const QByteArray& bytes)
{
    for (const QByteArray& start : {QByteArrayLiteral("\xEF\xBB\xBF<"), QByteArrayLiteral("\xFF\xFE<\0"),
                                    QByteArrayLiteral("\xFE\xFF\0<"), QByteArrayLiteral("\0<")})
        if (bytes.startsWith(start))
            return true;
    return false;
}

} // namespace

namespace {
Status unpackBytes(const QByteArray& fileBytes, QByteArray* xmlText, QString* why, qint64* compressedSize);
} // namespace

QString messageFor(Status status)
{
    switch (status) {
    case Status::Ok:
        return QString();
    case Status::CannotLoad:
    case Status::OutOfMemory:
        return QStringLiteral("The file cannot be loaded.");
    case Status::TooLarge:
        return QStringLiteral("The model is too large to open.");
    case Status::Corrupt:
        break;
    }
    return QStringLiteral("The file appears to be either corrupt or not compatible with this version. "
                          "It cannot be loaded.");
}

namespace {

QByteArray compress(const QByteArray& xmlText)
{
    QByteArray compressed = qCompress(xmlText, 9);
    // qCompress tells of a lack of memory only by an empty result, around
    // which the container would be a file that never opens.
    if (AllocationTesting::failsNow(AllocationTesting::Stage::Compression))
        compressed.clear();
    if (compressed.isEmpty())
        throw std::bad_alloc();
    return compressed;
}

// Qt's layout of `xmlText` with its first `stored` bytes stored as they are
// and the rest compressed as compress() does: each stored byte gives text
// one for one (GivingBytes), however far the rest compresses.
QByteArray compressStoringFirst(const QByteArray& xmlText, qint64 stored)
{
    z_stream stream = {};
    if (deflateInit(&stream, Z_NO_COMPRESSION) != Z_OK)
        throw std::bad_alloc();
    struct End
    {
        z_stream* stream;
        ~End() { deflateEnd(stream); }
    } end{&stream};
    QByteArray out(4, '\0');
    qToBigEndian(quint32(xmlText.size()), reinterpret_cast<uchar*>(out.data()));
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    const auto deflateFrom = [&](qint64 from, qint64 to, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xmlText.constData() + from));
        stream.avail_in = uInt(to - from);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            if (deflate(&stream, flush) == Z_STREAM_ERROR)
                throw std::bad_alloc();
            out.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    // Flushed, the stored part ends in an empty block, which gives nothing,
    // so that the level changes with no input pending.
    deflateFrom(0, stored, Z_SYNC_FLUSH);
    if (deflateParams(&stream, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    deflateFrom(stored, xmlText.size(), Z_FINISH);
    return out;
}

// The fewest bytes giving text that a stream of a text of `size` that
// costs `cost` to read needs, so that neither passes what they allow
// (FileLimits::textFor).
qint64 leastGivingBytes(qint64 size, qint64 cost)
{
    const FileLimits limits = FileLimits::current();
    const auto atLeast = [](qint64 amount, qint64 unheld, qint64 perByte) {
        return amount > unheld ? (amount + perByte - 1) / perByte : 0;
    };
    return qMax(atLeast(size, limits.unheldText, limits.textPerByte),
                atLeast(cost, limits.unheldCost, limits.costPerByte));
}

} // namespace

QByteArray pack(const QByteArray& xmlText)
{
    return packCompressed(compress(xmlText));
}

QByteArray packCompressed(const QByteArray& compressed)
{
    QByteArray out;
    out.reserve(compressed.size() + 40);
    out.append(2, '\0');
    appendLengthAndBytes(out, scramble(compressed, true));
    appendLengthAndBytes(out, checksumWith(compressed, writtenChecksumText));
    return out;
}

Status unpack(const QByteArray& fileBytes, QByteArray* xmlText, QString* why, qint64* compressedSize)
{
    inflated.store(0, std::memory_order_relaxed);
    charged.store(0, std::memory_order_relaxed);
    try {
        if (AllocationTesting::failsNow(AllocationTesting::Stage::FileRead))
            throw std::bad_alloc();
        const Status status = unpackBytes(fileBytes, xmlText, why, compressedSize);
        return status == Status::Corrupt && beginsAsMarkedOrWideXml(fileBytes) ? plainXml(why) : status;
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
}

namespace {

Status unpackBytes(const QByteArray& fileBytes, QByteArray* xmlText, QString* why, qint64* compressedSize)
{
    if (fileBytes.isEmpty())
        return Status::Corrupt;
    if (fileBytes.at(0) == '<')
        return plainXml(why);

    int offset = 2;
    QByteArray body;
    QByteArray storedChecksum;
    if (fileBytes.size() < offset || !takeLengthAndBytes(fileBytes, &offset, &body)
        || !takeLengthAndBytes(fileBytes, &offset, &storedChecksum))
        return Status::Corrupt;

    bool unscrambled = false;
    const QByteArray compressed = unscramble(body, &unscrambled);
    // qCompress always leaves a 4-byte size and a zlib stream, so anything
    // shorter cannot hold a model.
    if (!unscrambled || compressed.size() <= 4)
        return Status::Corrupt;
    if (storedChecksum != checksumWith(compressed, 0) && storedChecksum != checksumWith(compressed, 1))
        return Status::Corrupt;

    QByteArray text;
    qint64 giving = 0;
    const Status status = inflateBounded(compressed, &text, why, &giving);
    if (status == Status::Ok) {
        *xmlText = text;
        if (compressedSize)
            *compressedSize = giving;
    }
    return status;
}

} // namespace

Status readFile(const QString& path, QByteArray* xmlText, QString* reason, FileStamp* read, qint64* compressedSize)
{
    const auto refuse = [&](Status status, int error) {
        if (reason)
            *reason = describeFileError(error, path);
        return status;
    };
    QFile file(path);
    if (isRegularFile(path) && FileReadTesting::refusesNow())
        return refuse(Status::CannotLoad, EACCES);
    // A pipe or device named like a model would hang the reading or never end.
    if (!isRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return refuse(Status::CannotLoad, whyNotOpened(path, file));
    // Refused before it is read whole: no larger file is a model this version reads.
    const qint64 size = file.size();
    if (size > largestFileSize()) {
        if (reason)
            *reason = ReadingBudget::tooLargeToOpen(overTheLength(size, true));
        return Status::TooLarge;
    }
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return refuse(Status::OutOfMemory, ENOMEM);
    }
    const bool readFailed = file.error() != QFileDevice::NoError;
    if (read && !readFailed)
        *read = FileStamp::of(file.handle(), bytes);
    file.close();
    if (readFailed || bytes.size() != size)
        return refuse(Status::CannotLoad, FileError::unreadable);
    const Status status = unpack(bytes, xmlText, reason, compressedSize);
    return status == Status::OutOfMemory ? refuse(status, ENOMEM) : status;
}

// The stream inflated again, its text only counted.
qint64 givingBytesOf(const QByteArray& compressed)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        throw std::bad_alloc();
    struct End
    {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};
    QByteArray piece(int(outputPiece), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData() + 4));
    stream.avail_in = uInt(compressed.size() - 4);
    GivingBytes giving;
    for (int result = Z_OK; result == Z_OK;) {
        stream.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_out = uInt(piece.size());
        result = inflate(&stream, Z_BLOCK);
        if (result == Z_STREAM_END || (stream.data_type & 128))
            giving.endBlock(qint64(stream.total_in), qint64(stream.total_out));
        if (result == Z_MEM_ERROR)
            throw std::bad_alloc();
    }
    return giving.bytes();
}

qint64 InflationTesting::lastInflated()
{
    return inflated.load(std::memory_order_relaxed);
}

qint64 InflationTesting::lastCharged()
{
    return charged.load(std::memory_order_relaxed);
}

int InflationTesting::zlibBlocksHeld()
{
    return zlibBlocks.load();
}

namespace {

// Why a text cannot be read back, whatever it is compressed to; *cost is
// what it costs to read.
QString whyNotReadable(const QByteArray& xmlText, qint64* cost)
{
    const auto tooLarge = [](const QString& why) { return tr("The model is too large to save: %1.").arg(why); };
    // A container of no text reads as damaged.
    if (xmlText.isEmpty())
        return tr("There is no model text to save.");
    if (xmlText.size() > FileLimits::current().modelTextSize)
        return tooLarge(overTheLength(xmlText.size(), false));
    XmlTextBudget budget(true);
    const bool within = budget.take(xmlText);
    *cost = budget.cost();
    if (within)
        return QString();
    return budget.isTooLarge() ? tooLarge(budget.describeExcess())
                               : tr("The model cannot be saved: %1.").arg(budget.describeExcess());
}

// Why a text of `size` that costs `cost` to read is more than the
// compressed stream it is written as allows; `compressedSize` counts the
// bytes that give text.
QString whyTooCostly(qint64 size, qint64 cost, qint64 compressedSize)
{
    const FileLimits limits = FileLimits::current();
    const QString why = size > limits.textFor(compressedSize) ? ReadingBudget::textPastItsFile(compressedSize)
                        : cost > limits.costFor(compressedSize) ? ReadingBudget::costPastItsFile(compressedSize)
                                                                 : QString();
    return why.isEmpty() ? why : tr("The model cannot be saved, as it would be too costly to read: %1.").arg(why);
}

} // namespace

QString whyUnreadable(const QByteArray& xmlText, qint64 compressedSize)
{
    qint64 cost = 0;
    const QString why = whyNotReadable(xmlText, &cost);
    return why.isEmpty() && compressedSize >= 0 ? whyTooCostly(xmlText.size(), cost, compressedSize) : why;
}

bool writeFile(const QString& path, const QByteArray& xmlText, QString* reason, FileStamp* written,
               const std::function<void()>& stepDone)
{
    const auto step = [&stepDone] {
        if (stepDone)
            stepDone();
    };
    // What the reader would refuse is not saved: the file on disk stays a
    // model that opens. Whether it costs more than its file allows is known
    // only once it is compressed, which a text refused before is not.
    qint64 cost = 0;
    QString unreadable = whyNotReadable(xmlText, &cost);
    QByteArray compressed;
    if (unreadable.isEmpty()) {
        step();
        compressed = compress(xmlText);
        // Within what no file's size holds to, the stream need not be read again.
        const qint64 least = leastGivingBytes(xmlText.size(), cost);
        if (least > 0) {
            // A text of many parts alike (a report's items, combinations
            // of the same loadings) compresses without bound: so much of it
            // is stored as it is that its file allows what it costs.
            qint64 giving = givingBytesOf(compressed);
            if (giving < least) {
                compressed = compressStoringFirst(xmlText, qMin<qint64>(least, xmlText.size()));
                giving = givingBytesOf(compressed);
            }
            unreadable = whyTooCostly(xmlText.size(), cost, giving);
        }
    }
    if (!unreadable.isEmpty()) {
        if (reason)
            *reason = unreadable;
        return false;
    }
    step();
    return writeQByteArrayToFileAtomically(packCompressed(compressed), path, reason, written);
}

} // namespace NativeContainer
