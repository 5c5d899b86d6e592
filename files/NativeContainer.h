#pragma once

#include "FileUtilities.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The native model file: a 16-bit reserved value, then the scrambled,
// compressed XML text and a checksum over the compressed bytes, each as a
// 32-bit big-endian length followed by its bytes.
namespace NativeContainer {

enum class Status {
    Ok,
    // The file could not be read, or it is plain XML rather than a container.
    CannotLoad,
    // Lengths, checksum or compressed bytes are damaged, or the text is none
    // that a model file holds.
    Corrupt,
    // Memory ran out while the file was read and unpacked.
    OutOfMemory,
    // A sound model, but larger than this version reads.
    TooLarge,
};

// The message a user sees for a refused file; empty for Ok.
QString messageFor(Status status);

// Throws std::bad_alloc when memory runs out, also where zlib's does.
QByteArray pack(const QByteArray& xmlText);
// The container around bytes already compressed in qCompress's layout.
QByteArray packCompressed(const QByteArray& compressed);
// Fills *xmlText only for Ok. However long a text the bytes state, no more
// of it is inflated than the longest model text and a MiB, nor than the
// compressed stream's size allows (FileLimits::textFor). For TooLarge, *why
// is the message that says what is too large or too costly; for a text that
// the reading budget refused as none that a model file holds (a document
// type, too many attributes, too deep a nesting, too long a name), Corrupt,
// and *why says which; for plain XML, CannotLoad, and *why says so. For Ok,
// *compressedSize counts the bytes of the stream the text came from that
// gave text: once the stream ends, the text and its cost are held to these
// (FileLimits::textFor), not to padding after it or blocks that give
// nothing.
Status unpack(const QByteArray& fileBytes, QByteArray* xmlText, QString* why = nullptr,
              qint64* compressedSize = nullptr);

// The bytes of a stream in Qt's layout that give text, as unpack counts
// them. Throws std::bad_alloc when memory runs out.
qint64 givingBytesOf(const QByteArray& compressed);

// Files are opened through QFile, so any path Qt can name works, resources
// included; only regular files are read, and none larger than a container
// of the longest model text, which is TooLarge. For CannotLoad and
// OutOfMemory, *reason says why, with the path; for TooLarge and Corrupt, as
// for unpack. Given `read`, the stamp of the file whose bytes were read.
Status readFile(const QString& path, QByteArray* xmlText, QString* reason = nullptr, FileStamp* read = nullptr,
                qint64* compressedSize = nullptr);

// The work of a refusal is bounded by what it inflates, which a test counts.
namespace InflationTesting {
// The bytes of text that the last unpacking inflated, kept or only counted,
// and the units of the reading budget it charged for them; a file that is
// read is unpacked.
qint64 lastInflated();
qint64 lastCharged();
// The blocks of zlib's state that inflating holds: none once it is over.
int zlibBlocksHeld();
}

// Why a text cannot be read back: empty, longer than a model text may be, or
// over the reading budget; given the bytes of its stream that give text (as
// unpack counts them), also longer or costlier than that allows
// (FileLimits::textFor). Empty for a text that
// reads.
QString whyUnreadable(const QByteArray& xmlText, qint64 compressedSize = -1);
// Goes through the atomic writer: on failure an existing file stays as it
// was. A text that could not be read back is not written; one that would
// compress further than its cost allows (FileLimits::costFor) is stored in
// part as it is, so that its file opens. *reason says why a write failed,
// and `written` stamps the file written. Running out of memory while packing
// throws std::bad_alloc. `stepDone` is told as each step but the last ends:
// the check of the text, then its compression.
bool writeFile(const QString& path, const QByteArray& xmlText, QString* reason = nullptr,
               FileStamp* written = nullptr, const std::function<void()>& stepDone = {});

} // namespace NativeContainer
