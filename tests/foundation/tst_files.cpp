/*
 * Exercises the file layer: a checksum, the scramble and unscramble pair, atomic replacement of a
 * file's contents, the reasons a failed replacement reports, opening a name outside Latin-1
 * through iFile, and the locale file-name codec. The atomic-write tests share AtomicWriteTesting
 * switches that stay set between calls, so a test that changes one sets it back. Each lowered
 * file-size limit is restored before the first check that could end the test early. Most checks
 * end by listing the temporary folder, so a write that leaves a partial or hidden file behind
 * fails.
 */
#include "FileNameCodec.h"
#include "FileUtilities.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <QTextCodec>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void checksumOfKnownInput();
    void scrambleRoundTripsAndRefusesBadBlocks();
    void atomicWrite();
    // Qt Test calls each _data function first and runs its partner once for every row it adds.
    void failedAtomicWriteKeepsTheOldFile_data();
    void failedAtomicWriteKeepsTheOldFile();
    void atomicWriteKeepsWhatSurroundsTheFile();
    void failedAtomicWriteSaysWhy_data();
    void failedAtomicWriteSaysWhy();
    void cFileOpensPathsOutsideLatin1();
    void everyFileNameComesBackByte_data();
    void everyFileNameComesBackByte();
};

// Each byte is an independent draw from 0 to 255, so blocks hold zeros and every other byte value;
// Qt::Uninitialized skips a zeroing that the loop overwrites anyway.
static QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

static QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as a marker that none of this file's expected contents
    // equals, so a missing file fails the comparison instead of matching empty contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestFiles::checksumOfKnownInput()
{
    // SHA-1 over the text followed by its raw MD5 digest, worked out independently.
    QCOMPARE(computeChecksum("The quick brown fox jumps over the lazy dog").toHex(),
             QByteArray("529df836c0570137fa5e485eb360bc20a62e7127"));
    // Empty input must still give a full digest, not an empty array.
    QCOMPARE(computeChecksum(QByteArray()).toHex(), QByteArray("992ac9e91d03048b56a035754a3a579004a0dfb5"));
}

void TestFiles::scrambleRoundTripsAndRefusesBadBlocks()
{
    // Sizes 0, 17 and 4096 cover an empty block, an odd length and a page-sized one, each both
    // scrambled and left plain.
    for (int size : {0, 17, 4096}) {
        const QByteArray data = randomBytes(size);
        for (bool on : {false, true}) {
            const QByteArray block = scramble(data, on);
            // The first byte of a block records whether its body was scrambled: 1 when on, 0 when
            // off.
            QCOMPARE(block.at(0), on ? char(1) : char(0));
            bool ok = false;
            // unscramble reads that flag itself, so the caller does not pass it back in.
            QCOMPARE(unscramble(block, &ok), data);
            QVERIFY(ok);
        }
    }
    const QByteArray xml("<Content><Document/></Content>");
    // A scrambled block must not carry the readable markup of its input.
    QVERIFY(!scramble(xml, true).contains("Content"));

    // Set true first so the next check proves that unscramble cleared it.
    bool ok = true;
    // An empty block has no flag byte and is refused.
    QVERIFY(unscramble(QByteArray(), &ok).isEmpty());
    QVERIFY(!ok);
    ok = true;
    // A leading byte of 7 is neither flag value seen above, so the block is refused even with a
    // body after it.
    QVERIFY(unscramble(QByteArray("\x07body", 5), &ok).isEmpty());
    QVERIFY(!ok);
}

void TestFiles::atomicWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.varou"));
    const QByteArray big = randomBytes(1 << 20);
    QVERIFY(writeQByteArrayToFileAtomically(big, path));
    QCOMPARE(readAll(path), big);
    // Only the target remains: no temporary file stays beside it after success.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"model.varou"}));

    // A folder in the way stays a folder, and leaves no temporary file.
    const QString folder = dir.filePath(QStringLiteral("folder.varou"));
    QVERIFY(QDir().mkdir(folder));
    // A directory at the target path cannot be replaced by a file, so the write fails.
    QVERIFY(!writeQByteArrayToFileAtomically("data", folder));
    QVERIFY(QFileInfo(folder).isDir());
    // QDir::Hidden also lists dot-named entries, so a hidden temporary left by the failure would
    // show here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"model.varou"}));
    // The parent folder was never created, so there is nowhere to put the file.
    QVERIFY(!writeQByteArrayToFileAtomically("x", dir.filePath(QStringLiteral("missing/model.varou"))));
}

void TestFiles::failedAtomicWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<bool>("sizeLimit"); // else the disk fills up halfway through the new contents
    // Each row makes the second write fail in a different way: the first two through the injected
    // fault, the third through the real file-size limit.
    QTest::newRow("unnamed temporary file") << true << false;
    QTest::newRow("named temporary file") << false << false;
    QTest::newRow("file-size limit") << true << true;
}

void TestFiles::failedAtomicWriteKeepsTheOldFile()
{
    QFETCH(bool, unnamed);
    QFETCH(bool, sizeLimit);
    // The switch outlives this test, so the scope guard below sets it back even when a check
    // returns early.
    AtomicWriteTesting::useUnnamedTemporaryFiles(unnamed);
    const auto restored = qScopeGuard([] { AtomicWriteTesting::useUnnamedTemporaryFiles(true); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.varou"));
    // These are the old contents that every failure below must leave in place.
    QVERIFY(writeQByteArrayToFileAtomically("the old model", path));

    struct rlimit limit = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // The soft limit is saved for restoring; only rlim_cur changes, so the hard limit stays as it
    // was.
    const rlim_t soft = limit.rlim_cur;
    // 4096 bytes lets the small old file exist but stops the 20000-byte write partway; without the
    // limit the soft value is set back unchanged.
    limit.rlim_cur = sizeLimit ? 4096 : soft;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    if (!sizeLimit)
        AtomicWriteTesting::failNextWriteAfter(5);
    const bool written =
        writeQByteArrayToFileAtomically(sizeLimit ? randomBytes(20000) : "a much longer new model", path);
    // Restored before QVERIFY, which returns on failure and would otherwise leave the limit
    // lowered for every later test.
    limit.rlim_cur = soft;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    QVERIFY(!written);
    QCOMPARE(readAll(path), QByteArray("the old model"));
    // Neither a named nor an unnamed temporary may be left behind, hidden or not.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"model.varou"}));
    // The fault was for one write only.
    QVERIFY(writeQByteArrayToFileAtomically("new", path));
    QCOMPARE(readAll(path), QByteArray("new"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"model.varou"}));
}

void TestFiles::atomicWriteKeepsWhatSurroundsTheFile()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.varou"));
    const QString link = dir.filePath(QStringLiteral("link.varou"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    QVERIFY(writeQByteArrayToFileAtomically("old", real));
    QVERIFY(writeQByteArrayToFileAtomically("untouched", victim));
    // link.varou becomes a symbolic link to real.varou.
    QVERIFY(QFile::link(real, link));
    // A file of the old fixed temporary name, pointing elsewhere.
    QVERIFY(QFile::link(victim, link + ".tmp"));
    // Owner-only permissions, read back after the write to show they carried over to the new
    // contents.
    QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    struct stat before = {};
    // The group is read before the write so it can be compared afterwards.
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &before), 0);

    QVERIFY(writeQByteArrayToFileAtomically("new", link));
    // The link itself stays a link, while the new bytes land in real.varou.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("new"));
    // The stale .tmp link was neither followed nor written through.
    QCOMPARE(readAll(victim), QByteArray("untouched"));
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &after), 0);
    // 07777 keeps the permission and special bits; 0600 is the owner read and write set above.
    QCOMPARE(after.st_mode & 07777, mode_t(0600));
    QCOMPARE(after.st_gid, before.st_gid);
    // Nothing was added or removed, and even the stale .tmp link is still there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"link.varou", "link.varou.tmp", "real.varou", "victim"}));
}

void TestFiles::failedAtomicWriteSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // %1 for the path
    // Each row gives the kind of failure, the file name inside the temporary folder, and the
    // expected message.
    QTest::newRow("disk full") << "full" << "model.varou" << "The disk is full: %1";
    QTest::newRow("folder missing") << "" << "gone/model.varou" << "The folder does not exist: %1";
    // This name is the directory the test makes before writing.
    QTest::newRow("a folder in the way") << "" << "folder" << "It is a folder: %1";
    QTest::newRow("write-protected") << "" << "protected.varou" << "The file is write-protected: %1";
    // Writers by name tell only that they failed; what stopped them is found at the file's end.
    QTest::newRow("writer stopped by the file-size limit") << "limit" << "report.pdf"
                                                            << "The file is larger than the system allows: %1";
    QTest::newRow("writer failed on its own") << "writer" << "report.pdf" << "The file was not written whole: %1";
}

void TestFiles::failedAtomicWriteSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // protected.varou is written first and then made read-only, for the write-protected row.
    QVERIFY(writeQByteArrayToFileAtomically("protected", dir.filePath(QStringLiteral("protected.varou"))));
    // Read-only for everyone: its owner, and root too, must leave it alone.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("protected.varou")),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Taken after the setup, so the final comparison shows that the failed write added or removed
    // nothing.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QString why;
    bool written = false;
    // These rows use writeFileAtomically, whose writer callback fills the partial file itself and
    // reports only success or failure.
    if (kind == "limit" || kind == "writer") {
        struct rlimit limit = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlim_t soft = limit.rlim_cur;
        // Only the limit row lowers the limit; the writer row sets the soft value back unchanged.
        limit.rlim_cur = kind == "limit" ? 4096 : soft;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        written = writeFileAtomically(
            path,
            [&](const QString& partial) {
                QFile file(partial);
                // The writer returns false when the open or the full 20000-byte write fails, and
                // for the writer row even after writing everything.
                return file.open(QIODevice::WriteOnly) && file.write(randomBytes(20000)) == 20000 && kind != "writer";
            },
            &why);
        // Restored before any check that could return early.
        limit.rlim_cur = soft;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    } else {
        if (kind == "full")
            AtomicWriteTesting::failNextWriteAfter(5);
        written = writeQByteArrayToFileAtomically("a new model", path, &why);
    }
    QVERIFY(!written);
    // %1 is filled with the full path exactly as it was passed to the write.
    QCOMPARE(why, reason.arg(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // The protected file keeps its contents in every row.
    QCOMPARE(readAll(dir.filePath(QStringLiteral("protected.varou"))), QByteArray("protected"));
}

void TestFiles::cFileOpensPathsOutsideLatin1()
{
    QTemporaryDir dir;
    // The name holds characters outside Latin-1 and is created through QFile, so its bytes on disk
    // come from Qt's own encoding.
    const QString path = dir.filePath(QString::fromUtf8("\u043c\u043e\u0434\u0435\u043b\u044c \u6881.varox"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("N 1 2.5\n") > 0);
    }

    iFile file(path, QStringLiteral("r"));
    QVERIFY(file.isOpen());
    char letter = 0;
    double value = 0;
    // %*d reads and discards the integer, so only the letter and the double count toward the 2.
    QCOMPARE(std::fscanf(file.file(), " %c %*d %lf", &letter, &value), 2);
    QCOMPARE(letter, 'N');
    QCOMPARE(value, 2.5);
    // A name that does not exist gives an iFile that is not open.
    QVERIFY(!iFile(dir.filePath(QStringLiteral("none.varox")), QStringLiteral("r")).isOpen());
}

void TestFiles::everyFileNameComesBackByte_data()
{
    QTest::addColumn<QByteArray>("name");
    // The false rows carry byte sequences that, as their row names say, are not valid UTF-8.
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << QByteArray("model.varou") << true;
    QTest::newRow("Cyrillic") << QByteArray("\xd0\xbc\xd0\xbe\xd0\xb4.varou") << true;
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80.varou") << true;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.varou") << false;
    QTest::newRow("lone continuations") << QByteArray("\x80\xbf.varou") << false;
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80x") << false;
    QTest::newRow("above the last character") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("cut short") << QByteArray("ab\xe2\x82") << false;
}

// Names are bytes: whatever a folder holds must come back as the same bytes
// after it was text, or the file cannot be opened by the name it is shown by.
void TestFiles::everyFileNameComesBackByte()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, utf8);
    // Installed before any conversion below, all of which go through the locale codec.
    FileNameCodec::installForLocale();
    const QString text = QFile::decodeName(name);
    // The round trip must give back the exact bytes, whether they are valid UTF-8 or not.
    QCOMPARE(QFile::encodeName(text), name);
    // Valid UTF-8 decodes as plain UTF-8 would; the other rows must decode differently, because
    // plain UTF-8 decoding would lose bytes.
    QCOMPARE(text == QString::fromUtf8(name), utf8);
    QCOMPARE(text.contains(QChar::ReplacementCharacter), false);

    // Handed over in pieces, one byte or one character at a time, the bytes still come back.
    QScopedPointer<QTextDecoder> decoder(QTextCodec::codecForLocale()->makeDecoder());
    QString pieces;
    for (char byte : name)
        pieces += decoder->toUnicode(&byte, 1);
    QScopedPointer<QTextEncoder> encoder(QTextCodec::codecForLocale()->makeEncoder());
    QByteArray encoded;
    // One QChar per call splits a surrogate pair across two calls, as in the four bytes row.
    for (const QChar c : text)
        encoded += encoder->fromUnicode(&c, 1);
    QCOMPARE(encoded, name);
    QCOMPARE(QFile::encodeName(pieces), name);

    // Made outside Qt, listed and opened through it.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    // Created from the raw bytes through the C API, so Qt's encoding plays no part in the name on
    // disk.
    const int descriptor = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(descriptor >= 0);
    QCOMPARE(::write(descriptor, "N", 1), ssize_t(1));
    ::close(descriptor);
    // Qt must list the file under the decoded text, and opening it by that text must reach the
    // same file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{text});
    QCOMPARE(readAll(dir.filePath(text)), QByteArray("N"));
    QVERIFY(iFile(dir.filePath(text), QStringLiteral("r")).isOpen());
}

VARO_GUILESS_TEST_MAIN(TestFiles)
#include "tst_files.moc"
