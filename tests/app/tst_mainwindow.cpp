#include "AppTesting.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "DocumentXmlTesting.h"
#include "ExcerptTesting.h"
#include "FileLimitTesting.h"
#include "FileNameCodec.h"
#include "FileUtilities.h"
#include "GeometryGroup.h"
#include "GuiWatchdog.h"
#include "GravityCase.h"
#include "Libraries.h"
#include "LoadCaseLibrary.h"
#include "MainWindow.h"
#include "Member.h"
#include "ModelMetaTypes.h"
#include "ModelResources.h"
#include "NativeContainer.h"
#include "Node.h"
#include "PointLoad.h"
#include "ReadingBudget.h"
#include "Report.h"
#include "ReportCommands.h"
#include "ReportModel.h"
#include "SelectionModel.h"
#include "Support.h"
#include "Titles.h"
#include "TransferReader.h"
#include "TrapezoidLoad.h"
#include "UnitSystem.h"
#include "UserDialogs.h"
#include "ViewPoint.h"
#include "TestMain.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWindow>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <random>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(AllocationTesting::Stage)

namespace {
// The thread whose next new thread the system refuses; none while null.
std::atomic<pthread_t> refusedFrom{pthread_t()};
} // namespace

// Every thread of the program is made here first, so that the system can be
// made to refuse one, as it does when memory is short: only the one asked
// for, not one that the analysis starts on its own thread meanwhile.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept
{
    static const auto next = reinterpret_cast<decltype(&pthread_create)>(dlsym(RTLD_NEXT, "pthread_create"));
    pthread_t self = pthread_self();
    return refusedFrom.compare_exchange_strong(self, pthread_t()) ? EAGAIN : next(thread, attributes, start, argument);
}

namespace {

const QString corruptMessage = NativeContainer::messageFor(NativeContainer::Status::Corrupt);
const QString cannotLoadMessage = NativeContainer::messageFor(NativeContainer::Status::CannotLoad);

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window's title as the window system is given it.
QString shownTitle(const QWidget* window)
{
    QWidget shown;
    shown.setWindowTitle(window->windowTitle());
    shown.setWindowModified(window->isWindowModified());
    shown.winId();
    return shown.windowHandle()->title();
}

// _data functions run before any window exists.
QByteArray templateText()
{
    QByteArray text;
    NativeContainer::readFile(QStringLiteral(":/templateDefault.varok"), &text);
    return text;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file made by its name's bytes, as another program would, without Qt.
bool writeRawName(const QByteArray& path, const QByteArray& bytes)
{
    const int descriptor = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    const bool written = descriptor >= 0 && ::write(descriptor, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (descriptor >= 0)
        ::close(descriptor);
    return written;
}

// A model whose name holds a Latin-1 letter, which is not UTF-8.
const QByteArray latin1Name = "caf\xe9.varou";
const QString notAFileMessage =
    QStringLiteral("'%1' is a folder, pipe or device rather than a model file and has not been loaded.");

// Nodes on shared supports in several groups, members between them, point
// and distributed loads in several loadings, a selection with counts, stored
// view points, titles, and a current state that refers into the model.
void fillRandomModel(MainWindow& window, quint32 seed)
{
    QRandomGenerator random(seed);
    const auto pick = [&random](int n) { return int(random.bounded(quint32(n))); };
    const auto between = [&random](double low, double high) { return low + random.generateDouble() * (high - low); };

    QSharedPointer<DocumentModel> document(new DocumentModel(window.unitSystem()));
    const QSharedPointer<Libraries> libraries = document->libraries();
    QList<GeometryGroupRef> groups;
    for (int i = 0; i < 1 + pick(3); ++i) {
        groups << VaroObject::make<GeometryGroup>(QStringLiteral("Group %1").arg(i));
        libraries->groupLibrary()->append(groups.last());
    }
    QList<LoadingRef> loadings;
    for (int i = 0; i < 1 + pick(3); ++i) {
        loadings << VaroObject::make<Loading>(QStringLiteral("Loading %1").arg(i));
        libraries->loadCaseLibrary()->append(loadings.last());
    }
    libraries->loadCaseLibrary()->append(VaroObject::make<GravityCase>(QStringLiteral("Gravity")));

    const QList<SupportRef> supports = {VaroObject::make<Support>(QStringLiteral("Fixed"), Dof(63)),
                                        VaroObject::make<Support>(QStringLiteral("Pinned"), Dof(7))};
    QList<VaroObjectRef> objects;
    QList<NodeRef> nodes;
    for (int i = 0; i < 3 + pick(10); ++i) {
        const NodeRef node(VaroObject::make<Node>());
        node->setPosition(Vector3(between(-20, 20), between(0, 15), between(-20, 20)));
        node->setGeometryGroup(groups[pick(groups.size())]);
        if (pick(3) == 0)
            node->setSupport(supports[pick(supports.size())]);
        nodes << node;
        objects << node;
    }
    QList<MemberRef> members;
    for (int i = 0; i < 2 + pick(12); ++i) {
        const int a = pick(nodes.size());
        const int b = (a + 1 + pick(nodes.size() - 1)) % nodes.size();
        const MemberRef member(VaroObject::make<Member>());
        member->setNodeA(nodes[a]);
        member->setNodeB(nodes[b]);
        member->setGeometryGroup(groups[pick(groups.size())]);
        member->setPinAtA(pick(4) == 0);
        members << member;
        objects << member;
    }
    for (int i = 0; i < pick(10); ++i) {
        const LoadingRef loading = loadings[pick(loadings.size())];
        const LoadRef load = pick(2) == 0 ? LoadRef(PointLoad::makeDefault(loading))
                                          : LoadRef(TrapezoidLoad::makeDefault(loading));
        load->setMember(members[pick(members.size())]);
        load->setForceAtIndex(between(-5e4, 5e4), 0);
        objects << load;
    }
    document->structureModel()->appendObjects(objects);

    QList<VaroObjectRef> selected;
    QMap<VaroObjectRef, int> counts;
    for (const VaroObjectRef& object : objects)
        if (pick(3) == 0) {
            selected << object;
            if (pick(2) == 0)
                counts.insert(object, 2 + pick(3));
        }
    document->selectionModel()->selectObjects(selected, counts);
    document->viewPointMemory()->setValueAt(pick(9), ViewPointRef(new ViewPoint));
    document->titles()->setTitle(0, 0, QStringLiteral("Model <%1> & \"more\"").arg(seed));

    QVERIFY(window.clearCurrentDocumentModel(true));
    window.setDocumentModel(document);
    window.viewPoint()->setDistance(between(5, 50));
    window.currentState()->setGroup(groups.last());
    window.currentState()->setLoadCase(loadings.last());
    document->lowerBusyCount();
}

// A chain of n nodes 3 m apart, pinned at its ends, a load on each member,
// every node selected.
void fillChainModel(MainWindow& window, int n)
{
    QSharedPointer<DocumentModel> document(new DocumentModel(window.unitSystem()));
    const LoadingRef loading = VaroObject::make<Loading>(QStringLiteral("Imposed"));
    document->libraries()->loadCaseLibrary()->append(loading);
    const SupportRef pinned = VaroObject::make<Support>(QStringLiteral("Pinned"), Dof(7));
    QList<VaroObjectRef> nodes, others;
    for (int i = 0; i < n; ++i) {
        const NodeRef node(VaroObject::make<Node>());
        node->setPosition(Vector3(3.0 * i, 0.0, 0.0));
        if (i == 0 || i == n - 1)
            node->setSupport(pinned);
        if (i > 0) {
            const MemberRef beam(VaroObject::make<Member>());
            beam->setNodeA(qSharedPointerObjectCast<Node>(nodes.last()));
            beam->setNodeB(node);
            const LoadRef load(PointLoad::makeDefault(loading));
            load->setMember(beam);
            others << beam << load;
        }
        nodes << node;
    }
    document->structureModel()->appendObjects(nodes + others);
    document->selectionModel()->selectObjects(nodes, QMap<VaroObjectRef, int>());
    document->incorporateDefaults(); // as opening gives it
    QVERIFY(window.clearCurrentDocumentModel(true));
    window.setDocumentModel(document);
    document->lowerBusyCount();
}

// Whether a window served events posted as a command on a large model
// began, and then showed the work, part way too, and refused the keys,
// commands and close given meanwhile; and whether the file was there before
// the command ended.
struct ServedDuringWork
{
    bool served = false, shownAndRefused = false, fileThere = false, partWay = false;
    QTimer events;

    ServedDuringWork(MainWindow* window, const QString& path)
    {
        QObject::connect(&events, &QTimer::timeout, window, [this, window, path, document = window->documentModel()] {
            auto* progress = window->findChild<QProgressDialog*>();
            partWay = partWay || (progress && progress->value() > 0 && progress->value() < 100);
            if (std::exchange(served, true) || !progress)
                return;
            fileThere = QFileInfo::exists(path);
            // At the window, Escape would clear the selection.
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
            QTest::keyClick(progress, Qt::Key_Escape);
            shownAndRefused = progress->isVisible() && progress->windowModality() == Qt::WindowModal &&
                              window->documentModel() == document && !window->close() && !window->saveFile() &&
                              !window->openFile(path) && !window->newFile();
        });
        events.start(0);
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveThenOpenGivesTheSameModel_data();
    void saveThenOpenGivesTheSameModel();
    void corruptFileIsRefused_data();
    void corruptFileIsRefused();
    void truncatedFileIsRefusedAtEveryLength();
    void openChoosesTheReaderBySuffix_data();
    void openChoosesTheReaderBySuffix();
    void pipePickedInTheOpenDialogIsReported();
    void saveAsGivesTheNativeSuffix_data();
    void saveAsGivesTheNativeSuffix();
    void failedSaveKeepsTheOldFile();
    void saveOutOfMemoryKeepsModelAndFile_data();
    void saveOutOfMemoryKeepsModelAndFile();
    void failedSaveSaysWhy_data();
    void failedSaveSaysWhy();
    void failedOpenSaysWhy_data();
    void failedOpenSaysWhy();
    void newModelIsUntitledAndAsksForAName();
    void saveDialogOffersTheModelsName_data();
    void saveDialogOffersTheModelsName();
    void modifiedModelAsksBeforeItIsReplaced();
    void saveAsksWhenAnotherProgramChangedTheFile();
    void saveAsksOnlyWhenTheBytesChanged();
    void saveAsChecksTheChosenNameBeforeAsking();
    void largeModelIsSavedAndOpenedAsItsWindowServesEvents_data();
    void largeModelIsSavedAndOpenedAsItsWindowServesEvents();

private:
    // Opens the template and notes what a refused open must leave alone.
    void expectWindowUnchangedBy(const std::function<void()>& action);

    RecordingDialogs dialogs;
    QScopedPointer<MainWindow> window;
    QScopedPointer<QTemporaryDir> folder;
    // The sizes from which saves and openings are shown as work, which tests lower.
    const int savingShownFrom = MainWindow::_savingShownFrom;
    const qint64 openingShownFrom = MainWindow::_openingShownFrom;
};

void TestMainWindow::initTestCase()
{
    registerModelMetaTypes();
    initialiseModelResources();
    QApplication::setApplicationName(QStringLiteral("VARO Ulmar"));
    FileNameCodec::installForLocale();
    // What Qt says of a thread refused is no warning of the program's.
    static QtMessageHandler counted = nullptr;
    counted = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(QLatin1String("QThread::start")))
            counted(type, context, text);
    });
}

void TestMainWindow::init()
{
    dialogs = RecordingDialogs();
    UserDialogs::install(&dialogs);
    folder.reset(new QTemporaryDir);
    useTemporarySettings(folder->path());
    window.reset(new MainWindow);
    QVERIFY(window->newFile());
}

void TestMainWindow::cleanup()
{
    window.reset();
    UserDialogs::install(nullptr);
    AtomicWriteTesting::failNextWriteAfter(-1);
    AllocationTesting::failNextAllocationIn(AllocationTesting::Stage::None);
    MainWindow::_savingShownFrom = savingShownFrom;
    MainWindow::_openingShownFrom = openingShownFrom;
}

void TestMainWindow::expectWindowUnchangedBy(const std::function<void()>& action)
{
    const QSharedPointer<DocumentModel> before = window->documentModel();
    const QString title = window->windowTitle();
    const QByteArray text = window->writeXMLDocumentFile();
    action();
    QCOMPARE(window->documentModel(), before);
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->writeXMLDocumentFile(), text);
    QCOMPARE(before->busyCount(), 0);
}

void TestMainWindow::saveThenOpenGivesTheSameModel_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("template") << QStringLiteral(":/templateDefault.varok") << 0u;
    for (const QString& resources : {QStringLiteral(":/example"), QStringLiteral(":/replay")})
        for (QDirIterator i(resources, {QStringLiteral("*.varok")}); i.hasNext();) {
            const QString path = i.next();
            QTest::newRow(qPrintable(path)) << path << 0u;
        }
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("random %1").arg(seed))) << QString() << seed;
}

// Ids are addresses and differ from one save to the next, so the texts are
// compared with the ids numbered in order of appearance.
void TestMainWindow::saveThenOpenGivesTheSameModel()
{
    QFETCH(QString, path);
    QFETCH(quint32, seed);
    if (seed)
        fillRandomModel(*window, seed);
    else
        QVERIFY(window->openFile(path, true));
    const QByteArray first = window->writeXMLDocumentFile();
    const QString saved = folder->filePath(QStringLiteral("model.varou"));
    QVERIFY(window->saveFileAs(saved));

    // A copy: the file itself, which the window shows, opens in no other.
    QVERIFY(QFile::copy(saved, folder->filePath(QStringLiteral("copy.varou"))));
    MainWindow other;
    QVERIFY(other.openFile(folder->filePath(QStringLiteral("copy.varou"))));
    const QByteArray second = other.writeXMLDocumentFile();
    QVERIFY(second != first);
    QCOMPARE(withNumberedIds(QString::fromUtf8(second)), withNumberedIds(QString::fromUtf8(first)));
    QCOMPARE(other.documentModel()->structureModel()->everything().size(),
             window->documentModel()->structureModel()->everything().size());
    QCOMPARE(other.documentModel()->busyCount(), 0);
    QVERIFY(!other.isWindowModified());
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestMainWindow::corruptFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray text = templateText();
    const QByteArray good = NativeContainer::pack(text);
    const auto changed = [&good](int at, char value) {
        QByteArray bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const auto withLength = [&good](int at, quint32 length) {
        QByteArray bytes = good;
        qToBigEndian(length, reinterpret_cast<uchar*>(bytes.data() + at));
        return bytes;
    };

    QTest::newRow("empty") << QByteArray() << corruptMessage;
    // A model's text saved as it is, not packed: said as such.
    const QString plainXml = cannotLoadMessage + "\nIt holds plain XML text, where a model file holds its text "
                                                 "compressed.";
    QTest::newRow("plain XML") << text << plainXml;
    QTest::newRow("plain XML behind UTF-8's mark") << "\xEF\xBB\xBF" + text << plainXml;
    QTest::newRow("wrong checksum") << changed(good.size() - 1, char(good.at(good.size() - 1) ^ 0x01))
                                    << corruptMessage;
    QTest::newRow("flipped body byte") << changed(good.size() / 2, char(~good.at(good.size() / 2)))
                                       << corruptMessage;
    QTest::newRow("huge body length") << withLength(2, 0x7FFFFFF0u) << corruptMessage;
    QTest::newRow("null body length") << withLength(2, 0xFFFFFFFFu) << corruptMessage;
    QTest::newRow("huge checksum length") << withLength(good.size() - 24, 0x7FFFFFF0u) << corruptMessage;

    // Sound containers around text that is no model, with the reader's own reason.
    const QString unread = corruptMessage + "\nThe text cannot be read: %1.";
    QTest::newRow("XML error") << NativeContainer::pack("<Content><Document><Titles>")
                               << unread.arg("Premature end of document");
    QTest::newRow("undefined reference")
        << NativeContainer::pack("<Content><Document><Structure><Member ref=\"1\"><NodeA>99</NodeA>"
                                 "<NodeB>98</NodeB></Member></Structure></Document></Content>")
        << unread.arg("Reference to an unknown object \"99\"");
    // An id that would turn what follows it around is quoted as an isolate.
    QTest::newRow("undefined reference, its id in an override")
        << NativeContainer::pack("<Content><Document><Structure><Member ref=\"1\"><NodeA>\xE2\x80\xAE" "abc</NodeA>"
                                 "<NodeB>98</NodeB></Member></Structure></Document></Content>")
        << unread.arg(QStringLiteral("Reference to an unknown object \"\u200E\u2068\u202Eabc\u2069\""));
    // Values past any a model writes are quoted by their start and length,
    // and named for what is wrong with them.
    const auto node = [](const QByteArray& position) {
        return NativeContainer::pack("<Content><Document><Structure><Node ref=\"1\"><Position>" + position
                                     + "</Position></Node></Structure></Document></Content>");
    };
    QTest::newRow("id of 30,000 letters")
        << NativeContainer::pack("<Content><Document><Structure><Member ref=\"1\"><NodeA>"
                                 + QByteArray(30000, 'n')
                                 + "</NodeA><NodeB>98</NodeB></Member></Structure></Document></Content>")
        << unread.arg("Reference to an unknown object \"" + QString(32, 'n') + "\u2026\" (30,000 characters)");
    QTest::newRow("number of 30,000 digits")
        << node(QByteArray(30000, '1') + ",0,0")
        << unread.arg("\"" + QString(32, '1') + "\u2026\" (30,000 characters) is too large a number");
    QTest::newRow("number too large") << node("0,1e999,0") << unread.arg("\"1e999\" is too large a number");
    QTest::newRow("number not finite") << node("0,0,inf") << unread.arg("\"inf\" is not a finite number");
    QTest::newRow("id of 81 letters")
        << node(QByteArray(81, 'x') + ",0,0")
        << unread.arg("\"" + QString(32, 'x') + "\u2026\" (81 characters) is not a number");
    QTest::newRow("id of 80 letters")
        << node(QByteArray(80, 'x') + ",0,0") << unread.arg("\"" + QString(80, 'x') + "\" is not a number");
    // Quoted to the start of a line, and its letter with as many of its
    // marks as the excerpt holds; markup as it stands.
    const auto unknown = [&](const char* tag, const QString& id, const QString& quoted) {
        QTest::addRow("id of %s", tag)
            << NativeContainer::pack("<Content><Document><Structure><Member ref=\"1\"><NodeA>" + id.toUtf8()
                                     + "</NodeA><NodeB>98</NodeB></Member></Structure></Document></Content>")
            << unread.arg("Reference to an unknown object " + quoted);
    };
    unknown("a letter under 10,000 accents", "a" + QString(10000, QChar(0x0301)),
            "\"a" + QString(31, QChar(0x0301)) + "\u2026\" (10,001 characters)");
    unknown("78 line separators", "a" + QString(78, QChar(0x2028)) + "b", "\"a\u2026\" (80 characters)");
    unknown("a line feed", "a\nb", "\"a\u2026\" (3 characters)");
    unknown("a carriage return", "a&#13;b", "\"a\u2026\" (3 characters)");
    unknown("a carriage return and line feed", "a&#13;\nb", "\"a\u2026\" (4 characters)");
    unknown("a next line", "a\u0085b", "\"a\u2026\" (3 characters)");
    unknown("a paragraph separator", "a\u2029b", "\"a\u2026\" (3 characters)");
    unknown("markup", "&lt;img src='x' width='6000' height='6000'&gt;",
            "\"<img src='x' width='6000' height='6000'>\"");
    // A model saved in another encoding is said to be so, not taken for the
    // nesting its bytes would seem to have.
    const QString utf16Text = QString::fromUtf8(text);
    QTest::newRow("UTF-16")
        << NativeContainer::pack(QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2))
        << unread.arg("its text is not UTF-8");
    QTest::newRow("UTF-16 with a byte-order mark")
        << NativeContainer::pack("\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()),
                                                          utf16Text.size() * 2))
        << unread.arg("its text is not UTF-8");
    // The reader's own message may quote a name of up to 4,096 characters.
    const QByteArray prefix(4000, 'p');
    QTest::newRow("namespace prefix of 4,000 letters")
        << NativeContainer::pack("<Content><Document><" + prefix + ":a/></Document></Content>")
        << unread.arg("Namespace prefix '" + QString(prefix) + "' not declared");

    // Sound containers around text that would build more than any model holds:
    // too many objects are no damage, and said as what they are. At the
    // limits the test sets, a hundred times smaller (corruptFileIsRefused).
    {
        const ScaledFileLimits scaled;
        // Nodes of thirteen units with their value.
        const qint64 nodes = FileLimits::current().cost / 13 + 1;
        QTest::newRow("objects past the budget")
            << NativeContainer::pack("<Content><Document><Structure>" + nodesWithValues(nodes)
                                     + "</Structure></Document></Content>")
            << QString("The model is too large to open: it has %1 nodes, more than the %2 that a model file may hold "
                       "beside its other objects.")
                   .arg(QLocale().toString(nodes), QLocale().toString((FileLimits::current().cost - 3 * 2) / 13));
        // Written again, blocks and items nesting 240 deep below each report stand on lines
        // indented by 2 x (4 + 5 + ... + 244) = 59,768 tabs and new lines: one report more
        // than the longest text holds of them passes it by their indentation alone.
        // Each item's chapter at random, so that the file's size allows the text.
        std::mt19937 random(109);
        const int reports = int(FileLimits::current().modelTextSize / 59768) + 1;
        QByteArray reportTexts;
        for (int i = 0; i < reports; ++i) {
            reportTexts += "<Report><Block>";
            for (int item = 0; item < 120; ++item)
                reportTexts += "<Item chapter=\"" + QByteArray::number(uint(random() % 65536), 16) + "\"><Block>";
            reportTexts += QByteArray("</Block></Item>").repeated(120) + "</Block></Report>";
        }
        QTest::newRow("text too long to save")
            << NativeContainer::pack("<Content><Document><Reports>" + reportTexts + "</Reports></Document></Content>")
            << QString("The model is too large to open: written out, its text would pass the %1 MB that a model "
                       "file may hold.")
                   .arg(QLocale().toString(inMegabytes(FileLimits::current().modelTextSize)));
        // 4 MB / 128: a limit below a megabyte is named as it is.
        QTest::newRow("padding past the budget")
            << NativeContainer::pack("<Content>" + QByteArray(int(FileLimits::current().textRun) + 1, ' ')
                                     + "<Document/></Content>")
            << QString("The model is too large to open: it holds a text of more than %1 MB without a break.")
                   .arg(QLocale().toString(0.03125));
        // 256 MB / 128, said as the save says it: the size in whole megabytes, rounded up.
        const qint64 limit = FileLimits::current().modelTextSize;
        const QString over("The model is too large to open: its %1 of %2 MB is over the 2 MB that a model file may "
                           "hold.");
        QTest::newRow("text past the length limit")
            << NativeContainer::pack(modelTextOfLength(limit + 1)) << over.arg("text", "3");
        // Read only a piece past the limit: its length is what its file states.
        QTest::newRow("text stated far past the length limit")
            << NativeContainer::packCompressed(compressedStating(modelTextOfLength(limit + (3 << 20)), 1u << 30))
            << QString("The model is too large to open: its text is over the 2 MB that a model file may hold, and "
                       "its file states %1 MB.")
                   .arg(QLocale().toString(1024));
        QTest::newRow("file larger than any model file")
            << good + QByteArray(int(largestModelFileSize() + 1 - good.size()), 'j') << over.arg("file", "3");
        // Empty elements between blanks too short to cost, two units every
        // 64 bytes: the text passes the 84 to 1 that its file may hold, past
        // the unheld length, long before its cost passes 12 units a byte.
        const QByteArray cheap = "<Content><Document>"
                                 + ("<a/>" + QByteArray(60, ' ')).repeated(int(FileLimits::current().unheldText / 32))
                                 + "</Document></Content>";
        QTest::newRow("text past what its file allows")
            << NativeContainer::pack(cheap)
            << QString("The model is too costly to read: its text is more than 84 times as long as its %1 KB of "
                       "compressed data.")
                   .arg(QLocale().toString((qCompress(cheap, 9).size() + 1023) / 1024));
    }

    // Sound containers around text that no model file has, however small: damaged.
    QTest::newRow("document type") << NativeContainer::pack("<!DOCTYPE Content><Content><Document/></Content>")
                                   << unread.arg("it declares a document type, which no model file has");
    QTest::newRow("nesting too deep") << NativeContainer::pack(QByteArray("<a>").repeated(257)
                                                               + QByteArray("</a>").repeated(257))
                                      << unread.arg("its parts nest more than 256 deep");

    // A valid checksum over bytes that do not decompress.
    QByteArray compressed = qCompress(text, 9);
    compressed.truncate(compressed.size() / 2);
    QByteArray forged(2, '\0');
    const QByteArray body = scramble(compressed, true);
    const QByteArray checksum = computeChecksum(compressed + "3d8a5f10c6b27e94a1f0d3c85e62b4a9");
    for (const QByteArray& part : {body, checksum}) {
        QByteArray length(4, '\0');
        qToBigEndian(quint32(part.size()), reinterpret_cast<uchar*>(length.data()));
        forged += length + part;
    }
    QTest::newRow("does not decompress") << forged << corruptMessage;
}

// The only sign is the message; the window keeps its model, title and state.
void TestMainWindow::corruptFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // The limits the rows past them were made for; far above the other rows.
    const ScaledFileLimits scaled;
    const QString path = folder->filePath(QStringLiteral("damaged.varou"));
    QVERIFY(writeBytes(path, bytes));
    expectWindowUnchangedBy([&] { QVERIFY(!window->openFile(path)); });
    QCOMPARE(dialogs.texts(), QStringList{message});
    QCOMPARE(dialogs.boxes.first().icon, QMessageBox::Information);
    QCOMPARE(dialogs.boxes.first().format, Qt::PlainText);
    if (message.contains(QChar(0x2069)))
        QVERIFY2(directionFault(message, message.lastIndexOf(QChar(0x2069)) + 1).isEmpty(), qPrintable(message));
    // The box that shows it fits the screen, and would whatever it quoted:
    // a value whole, of a line or of many, after a line written right to
    // left, as plain text; each with the text as written, which the rows'
    // own quoted values, isolates of nothing else, are too. After the row's
    // own quoted value, a path as the program quotes it, of a folder written
    // right to left, of one that holds a mark and an override of its own.
    const QString asWritten = QString(message).remove(QStringLiteral("\u200E\u2068")).remove(QChar(0x2069));
    QList<QPair<QString, QString>> texts{{message, asWritten}};
    for (const QString& more : {QString(300000, 'n'), QString("n\n").repeated(3000)})
        texts.append({message + more, asWritten + more});
    for (const auto& forged : forgedNames())
        texts.append({message + forged.second, asWritten + forged.second});
    const QString rightToLeft = QStringLiteral("\u05DE\u05D5\u05D3\u05DC");
    texts.append({rightToLeft + '\n' + message, rightToLeft + '\n' + asWritten});
    for (const QString& folder : {rightToLeft, QStringLiteral("a\u200Fb\u202Ec")}) {
        const QString path = QStringLiteral("/tmp/%1/beam.varok").arg(folder);
        if (message != asWritten)
            texts.append({withReason(message, describeFileError(FileError::missing, path)),
                          asWritten + "\nThe file does not exist: " + path});
    }
    for (auto [text, written] : qAsConst(texts)) {
        const QScopedPointer<QMessageBox> box(UserDialogs::createMessageBox(
            window.data(), QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok));
        const QString fault = excerptFault(box->text(), text, TextExcerpt::message);
        QVERIFY2(fault.isEmpty() && box->textFormat() == Qt::PlainText, qPrintable(fault));
        // The box takes its size as it is shown.
        box->show();
        const QSize half = window->screen()->availableGeometry().size() / 2;
        QVERIFY2(box->height() < half.height() && box->width() < half.width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(box->width()).arg(box->height())));
        if (text == message) {
            keepForReview(box->grab(), QStringLiteral("refused/%1.png")
                                           .arg(QString::fromUtf8(QTest::currentDataTag()).replace('/', '-')));
        }
        // All of it selected and copied, or only selected, is what it shows
        // as the program wrote it, without the marks that set it apart.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QApplication::clipboard()->clear();
        QTest::keySequence(label, QKeySequence::SelectAll);
        QTest::keySequence(label, QKeySequence::Copy);
        const int shown = TextExcerpt::message.shownLength(text), marks = message.size() - asWritten.size();
        if (shown < text.size())
            written = written.left(shown - marks) + excerptEnd(text);
        QCOMPARE(QApplication::clipboard()->text(), written);
        if (QApplication::clipboard()->supportsSelection())
            QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), written);
        // Its last line alone, which a paragraph set apart may be.
        const int lastLine = box->text().lastIndexOf('\n') + 1;
        if (lastLine > 0 && !box->text().contains('\r')) {
            label->setSelection(lastLine, box->text().size() - lastLine);
            QTest::keySequence(label, QKeySequence::Copy);
            QCOMPARE(QApplication::clipboard()->text(), written.mid(written.lastIndexOf('\n') + 1));
        }
        if (!written.endsWith(".varok"))
            continue;
        // A path beside a quoted value, selected from its first letter to the
        // end and copied through the label's menu, whose first entry copies.
        const int from = box->text().indexOf("/tmp/");
        label->setSelection(from, box->text().size() - from);
        QApplication::clipboard()->clear();
        QTimer::singleShot(0, label, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().value(0)).center());
        });
        QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &menuAsked);
        QTRY_COMPARE(QApplication::clipboard()->text(), written.mid(written.indexOf("/tmp/")));
        // Its folder alone, a part that ends before the text does.
        label->setSelection(from, box->text().indexOf("/beam.varok") - from);
        QTest::keySequence(label, QKeySequence::Copy);
        const int folderFrom = written.indexOf("/tmp/");
        QCOMPARE(QApplication::clipboard()->text(), written.mid(folderFrom, written.indexOf("/beam.varok") - folderFrom));
    }
}

void TestMainWindow::truncatedFileIsRefusedAtEveryLength()
{
    const QByteArray good = NativeContainer::pack(window->writeXMLDocumentFile());
    const QString path = folder->filePath(QStringLiteral("cut.varok"));
    expectWindowUnchangedBy([&] {
        for (int length = 0; length < good.size(); ++length) {
            QVERIFY(writeBytes(path, good.left(length)));
            dialogs.boxes.clear();
            QVERIFY2(!window->openFile(path), qPrintable(QString::number(length)));
            QCOMPARE(dialogs.texts(), QStringList{corruptMessage});
        }
    });
}

void TestMainWindow::openChoosesTheReaderBySuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");

    const QByteArray container = NativeContainer::pack(templateText());
    const QByteArray transfer = "N:1 (0 0 0) 0\nN:2 (4 0 0) 0\n";
    const QString unrecognised = QStringLiteral("Unrecognised file suffix (.%1). The file has not been loaded.");
    QTest::newRow("native in capitals") << "model.VAROK" << container << true << QString();
    QTest::newRow("own suffix") << "model.varou" << container << true << QString();
    QTest::newRow("transfer in mixed case") << "model.Varox" << transfer << true << QString();
    QTest::newRow("container as transfer") << "model.varox" << container << false << TransferReader::refusedMessage;
    QTest::newRow("transfer as native") << "model.varou" << transfer << false << corruptMessage;
    QTest::newRow("other suffix") << "model.xml" << container << false << unrecognised.arg(QStringLiteral("xml"));
    // A name without a suffix is named as it is, also when a folder above it has a dot.
    const QString noSuffix = QStringLiteral("File 'model' has no suffix to tell its format and has not been loaded.");
    QTest::newRow("no dot") << "model" << container << false << noSuffix;
    QTest::newRow("dot in a folder only") << "v1.2/model" << container << false << noSuffix;
    QTest::newRow("missing") << "absent.varou" << QByteArray() << false
                             << QStringLiteral("File '%1' can not be found and has not been loaded.");
    QTest::newRow("pipe named like a model") << "pipe.varou" << QByteArray() << false << notAFileMessage;
    QTest::newRow("pipe named like a transfer text") << "pipe.varox" << QByteArray() << false << notAFileMessage;
    QTest::newRow("folder named like a model") << "folder.varou" << QByteArray() << false << notAFileMessage;
    QTest::newRow("name that is not UTF-8") << QFile::decodeName(latin1Name) << container << true << QString();
    // Names as written, whatever Qt reads in a title or direction a name sets.
    QTest::newRow("title's markers in the name") << "a[*]b%1&c.varou" << container << true << QString();
    for (const QChar control : {QChar(0x202E), QChar(0x202B), QChar(0x2067)})
        QTest::addRow("U+%04X in the name", control.unicode()) << control + QStringLiteral("UORAV.varou") << container
                                                                << true << QString();
    QTest::newRow("override in the suffix") << QStringLiteral("model.\u202Euorav") << container << false
                                            << unrecognised.arg(QStringLiteral("\u200E\u2068\u202Euorav\u2069"));
    QTest::newRow("missing, an override in its name")
        << QStringLiteral("absent\u202E.varou") << QByteArray() << false
        << QStringLiteral("File '\u200E\u2068%1\u2069' can not be found and has not been loaded.");
}

void TestMainWindow::openChoosesTheReaderBySuffix()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    const QString path = folder->filePath(name);
    QVERIFY(QDir(folder->path()).mkpath(QStringLiteral("v1.2")));
    if (name.startsWith(QLatin1String("pipe")))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (name.startsWith(QLatin1String("folder")))
        QVERIFY(QDir(folder->path()).mkdir(name));
    else if (name.startsWith(QLatin1String("caf")))
        QVERIFY(writeRawName(QFile::encodeName(folder->path()) + '/' + latin1Name, bytes));
    else if (!name.startsWith(QLatin1String("absent")))
        QVERIFY(writeBytes(path, bytes));
    if (message.contains(QLatin1String("%1")))
        message = message.arg(path);

    const QSharedPointer<DocumentModel> before = window->documentModel();
    QCOMPARE(window->openFile(path), opens);
    QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty() && mayTurnDirection(name))
        QVERIFY2(directionFault(message, message.lastIndexOf(QChar(0x2069)) + 1).isEmpty(), qPrintable(message));
    QCOMPARE(window->documentModel() != before, opens);
    if (opens) {
        // As the window system is given it: the mark of a modified model is left out.
        const QString title = shownTitle(window.data()), after = QStringLiteral("  - VARO Ulmar");
        QVERIFY2(title.endsWith(after), qPrintable(title));
        const QString fault = excerptFault(title.chopped(after.size()), QFileInfo(name).fileName(), TextExcerpt::line) +
                              directionFault(title, title.size() - after.size());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(window->documentModel()->path(), path);
        // An import is one step that can be undone; the model opens unmodified.
        QCOMPARE(window->documentModel()->structureUndoStack()->count(), name.endsWith(QLatin1String("Varox")) ? 1 : 0);
        QVERIFY(!window->documentModel()->isModified());
    }
    if (name.endsWith(QLatin1String("Varox"))) {
        QCOMPARE(window->documentModel()->structureModel()->nodes().size(), 2);
        // Saved under its own name in the native format, never over the text it came from.
        QVERIFY(!window->saveFileAs());
        QCOMPARE(dialogs.fileRequests.last().startPath, folder->filePath(QStringLiteral("model.varou")));
    }
}

// The dialog lets a pipe be picked like a file; nothing opens, and the user learns why.
void TestMainWindow::pipePickedInTheOpenDialogIsReported()
{
    const QString pipe = folder->filePath(QStringLiteral("pipe.varou"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    dialogs.fileAnswers = QStringList{pipe};
    expectWindowUnchangedBy([&] { QVERIFY(!window->openFile()); });
    QCOMPARE(dialogs.fileRequests.size(), 1);
    QCOMPARE(dialogs.texts(), QStringList{notAFileMessage.arg(pipe)});
}

void TestMainWindow::saveAsGivesTheNativeSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("replace"); // the answer about a file already there, 0 for none there
    QTest::newRow("no suffix") << "plan" << "plan.varou" << 0;
    QTest::newRow("other edition") << "plan.varok" << "plan.varok.varou" << 0;
    QTest::newRow("capitals") << "plan.VAROU" << "plan.VAROU" << 0;
    QTest::newRow("dot in folder only") << "v1.2/plan" << "v1.2/plan.varou" << 0;
    QTest::newRow("dot at the end") << "plan." << "plan.varou" << 0;
    QTest::newRow("no suffix, over a file, no") << "plan" << "plan.varou" << int(QMessageBox::No);
    QTest::newRow("no suffix, over a file, yes") << "plan" << "plan.varou" << int(QMessageBox::Yes);
    // The dialog asks about a name it returns whole.
    QTest::newRow("suffix, over a file") << "plan.varou" << "plan.varou" << int(QMessageBox::No);
}

void TestMainWindow::saveAsGivesTheNativeSuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(int, replace);
    QVERIFY(QDir(folder->path()).mkpath(QStringLiteral("v1.2")));
    const QFileInfo file(folder->filePath(written));
    QVERIFY(!replace || writeBytes(file.filePath(), "earlier"));
    dialogs.answer = QMessageBox::StandardButton(replace);
    const bool asked = replace && name != written, kept = asked && replace == QMessageBox::No;
    QCOMPARE(window->saveFileAs(folder->filePath(name)), !kept);
    QCOMPARE(dialogs.texts(), asked ? QStringList{"The file '" + file.filePath() + "' already exists.\nDo you want "
                                                  "to replace it?"}
                                    : QStringList());
    QCOMPARE(fileBytes(file.filePath()) == "earlier", kept);
    if (kept) {
        QVERIFY(window->documentModel()->path().isEmpty());
        return;
    }
    QVERIFY(file.isFile());
    QCOMPARE(window->documentModel()->path(), file.filePath());
    QCOMPARE(window->windowTitle(), file.fileName() + QStringLiteral(" [*] - VARO Ulmar"));
    QCOMPARE(window->documentDirectory(), file.absolutePath());
    QCOMPARE(window->previousFileName(), file.filePath());
}

// A write that stops part way, as on a full disk, must not cost the user the
// file already on disk, nor mark the model as saved.
void TestMainWindow::failedSaveKeepsTheOldFile()
{
    const QString path = folder->filePath(QStringLiteral("kept.varou"));
    QVERIFY(window->saveFileAs(path));
    const QByteArray original = fileBytes(path);
    window->documentModel()->titles()->setNote(QStringLiteral("changed"));
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    QVERIFY(window->isWindowModified());
    const QString title = window->windowTitle();

    for (const QString& target : {path, folder->filePath(QStringLiteral("other.varou"))}) {
        dialogs.boxes.clear();
        AtomicWriteTesting::failNextWriteAfter(16);
        QVERIFY(!window->saveFileAs(target));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("The model could not be saved.\nThe disk is full: ") + target});
        QCOMPARE(dialogs.boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(fileBytes(path), original);
        QCOMPARE(window->documentModel()->path(), path);
        QCOMPARE(window->windowTitle(), title);
        QVERIFY(window->isWindowModified());
    }
    QVERIFY(!QFileInfo::exists(folder->filePath(QStringLiteral("other.varou"))));
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.varou")});
}

void TestMainWindow::saveOutOfMemoryKeepsModelAndFile_data()
{
    QTest::addColumn<AllocationTesting::Stage>("stage");
    // Done at once, or shown as work beside the window.
    QTest::addColumn<bool>("shown");
    for (const bool shown : {false, true}) {
        const char* const way = shown ? ", shown as work" : "";
        QTest::addRow("document text%s", way) << AllocationTesting::Stage::DocumentText << shown;
        QTest::addRow("compression%s", way) << AllocationTesting::Stage::Compression << shown;
        QTest::addRow("file%s", way) << AllocationTesting::Stage::FileWrite << shown;
    }
}

// Memory running out anywhere in a save is a failed save: the program, the
// open model and the file on disk all stay as they were, and a later save works.
void TestMainWindow::saveOutOfMemoryKeepsModelAndFile()
{
    QFETCH(AllocationTesting::Stage, stage);
    QFETCH(bool, shown);
    if (shown)
        MainWindow::_savingShownFrom = 0;
    const QString path = folder->filePath(QStringLiteral("kept.varou"));
    QVERIFY(window->saveFileAs(path));
    const QByteArray original = fileBytes(path);
    window->documentModel()->titles()->setNote(QStringLiteral("changed"));
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    const QByteArray text = window->writeXMLDocumentFile();
    const QString title = window->windowTitle();

    AllocationTesting::failNextAllocationIn(stage);
    QVERIFY(!window->saveFile());
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("The model could not be saved.\nThere is not enough memory: ") + path});
    QCOMPARE(dialogs.boxes.first().icon, QMessageBox::Warning);
    QVERIFY(!window->findChild<QProgressDialog*>());
    QCOMPARE(fileBytes(path), original);
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.varou")});
    QCOMPARE(window->writeXMLDocumentFile(), text);
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(window->isWindowModified());
    // The document's lock was let go on the way out.
    QVERIFY(window->documentModel()->documentLock()->tryLockForWrite(5000));
    window->documentModel()->documentLock()->unlock();

    QVERIFY(window->saveFile());
    QVERIFY(!window->isWindowModified());
    QByteArray saved;
    QCOMPARE(NativeContainer::readFile(path, &saved), NativeContainer::Status::Ok);
    QCOMPARE(withNumberedIds(QString::fromUtf8(saved)), withNumberedIds(QString::fromUtf8(text)));
}

void TestMainWindow::failedSaveSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // after "The model could not be saved.", with %1 for the path
    QTest::newRow("disk full") << "full" << "plan.varou" << "The disk is full: %1";
    QTest::newRow("permission denied") << "denied" << "plan.varou" << "Permission denied: %1";
    QTest::newRow("folder missing") << "" << "gone/plan.varou" << "The folder does not exist: %1";
    // As an editor does, a file its owner made read-only is not replaced, whoever runs the program.
    QTest::newRow("write-protected, Save") << "save" << "kept.varou" << "The file is write-protected: %1";
    QTest::newRow("write-protected, Save As") << "save as" << "kept.varou" << "The file is write-protected: %1";
    // A text the reader would refuse is not written: the old file stays one that opens.
    // At the limits the test sets, a hundred times smaller (failedSaveSaysWhy).
    const ScaledFileLimits scaled;
    QTest::newRow("too large to open again")
        << "large" << "kept.varou"
        // 4 MB / 128: a limit below a megabyte is named as it is, not rounded away.
        << QString("The model is too large to save: it holds a text of more than %1 MB without a break.")
               .arg(QLocale().toString(0.03125));
    // Nesting is no matter of size.
    QTest::newRow("nesting too deep to open again")
        << "deep" << "kept.varou" << "The model cannot be saved: its parts nest more than 256 deep.";
}

// The warning says what the system said, and where; the file on disk and
// the open model stay as they were.
void TestMainWindow::failedSaveSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // The limits the row past one was made for; far above the other rows.
    const ScaledFileLimits scaled;
    const QString kept = folder->filePath(QStringLiteral("kept.varou"));
    QVERIFY(window->saveFileAs(kept));
    const QByteArray original = fileBytes(kept);
    const QString path = folder->filePath(name);
    if (kind.startsWith(QLatin1String("save")))
        QVERIFY(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    else if (kind == "full")
        AtomicWriteTesting::failNextWriteAfter(16);
    else if (kind == "denied")
        AtomicWriteTesting::failNextWriteAfter(0, EACCES);
    const QString note = kind == "large" ? QString(int(FileLimits::current().textRun) + 1, QLatin1Char('n'))
                                         : QStringLiteral("changed");
    window->documentModel()->titles()->setNote(note);
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    if (kind == "deep") {
        // Content, Document, Reports, Report and its block, then an item and a
        // block for each level: 130 levels are 265 deep.
        const ReportRef report(VaroObject::make<Report>());
        Report::ReportBlockRef block = report->rootBlock();
        for (int level = 0; level < 130; ++level) {
            const Report::ReportBlockRef inner(new Report::ReportBlock);
            block->insertItem(Report::ReportItemRef(new Report::ReportItem(QString(), inner)), {});
            block = inner;
        }
        window->documentModel()->reportUndoStack()->push(
            new CommandAppendReports(window->documentModel()->reportModel(), {report}));
    }
    const QString title = window->windowTitle();

    QVERIFY(!(kind == "save" || kind == "large" || kind == "deep" ? window->saveFile() : window->saveFileAs(path)));
    QCOMPARE(dialogs.texts(),
             QStringList{"The model could not be saved.\n" + (reason.contains("%1") ? reason.arg(path) : reason)});
    QCOMPARE(dialogs.boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(fileBytes(kept), original);
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.varou")});
    QCOMPARE(window->documentModel()->path(), kept);
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(window->isWindowModified());
    QCOMPARE(window->documentModel()->titles()->note(), note);
}

void TestMainWindow::failedOpenSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // after "The file cannot be loaded.", with %1 for the path
    // Done at once, or shown as work beside the window.
    QTest::addColumn<bool>("shown");
    for (const bool shown : {false, true}) {
        const char* const way = shown ? ", shown as work" : "";
        QTest::addRow("not readable%s", way) << "unreadable" << "Permission denied: %1" << shown;
        // Memory running out is no sign of a damaged file.
        QTest::addRow("memory runs out unpacking%s", way) << "unpacking" << "There is not enough memory: %1" << shown;
        QTest::addRow("memory runs out reading the model%s", way)
            << "reading" << "There is not enough memory: %1" << shown;
    }
}

void TestMainWindow::failedOpenSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, shown);
    const QString path = folder->filePath(QStringLiteral("plan.varou"));
    QVERIFY(window->saveFileAs(path));
    QVERIFY(window->newFile());
    if (shown)
        MainWindow::_openingShownFrom = 0;
    if (kind == "unreadable")
        FileReadTesting::refuseNextOpen();
    else
        AllocationTesting::failNextAllocationIn(kind == "unpacking" ? AllocationTesting::Stage::FileRead
                                                                    : AllocationTesting::Stage::DocumentRead);
    expectWindowUnchangedBy([&] { QVERIFY(!window->openFile(path)); });
    QCOMPARE(dialogs.texts(), QStringList{"The file cannot be loaded.\n" + reason.arg(path)});
    // The file itself is sound.
    dialogs.boxes.clear();
    QVERIFY(window->openFile(path));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestMainWindow::newModelIsUntitledAndAsksForAName()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Untitled [*] - VARO Ulmar"));
    QVERIFY(window->documentModel()->path().isEmpty());
    QVERIFY(!window->documentModel()->loadCases().isEmpty());

    QVERIFY(!window->saveFile());
    QCOMPARE(dialogs.fileRequests.size(), 1);
    QCOMPARE(dialogs.fileRequests[0].open, false);
    QCOMPARE(dialogs.fileRequests[0].caption, QStringLiteral("Save file"));
    QCOMPARE(dialogs.fileRequests[0].filters, _exportFileFilters.join(QStringLiteral(";;")));
    QCOMPARE(dialogs.fileRequests[0].selectedFilter, QStringLiteral("VARO Ulmar (*varou)"));
    QVERIFY(dialogs.boxes.isEmpty());

    // Opening starts at a saved file with its own filter; a folder chosen is no file.
    const QString saved = folder->filePath(QStringLiteral("first.varok"));
    QVERIFY(NativeContainer::writeFile(saved, window->writeXMLDocumentFile()));
    dialogs.fileAnswers = QStringList{saved, folder->path()};
    QVERIFY(window->openFile());
    QCOMPARE(window->getFileName(window->previousFileName(), _importFileFilters, true), QString());
    QCOMPARE(dialogs.fileRequests[2].caption, QStringLiteral("Open file"));
    QCOMPARE(dialogs.fileRequests[2].selectedFilter, QStringLiteral("VARO-K (*.varok)"));
}

void TestMainWindow::saveDialogOffersTheModelsName_data()
{
    // The document folder, the model's file in it, and the start offered:
    // "gone" is removed before the dialog opens, "~" is the home folder.
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("offered");
    QTest::newRow("folder there") << "kept" << QString() << "kept/Untitled";
    QTest::newRow("folder gone") << "gone" << QString() << "~/Untitled";
    QTest::newRow("saved, then the folder gone") << "gone" << "plan.v2.varou" << "~/plan.v2";
}

// Where Save As and Open start when the model has no file: never in a
// folder that is not there, whose name a dialog would offer as the file's.
void TestMainWindow::saveDialogOffersTheModelsName()
{
    QFETCH(QString, documents);
    QFETCH(QString, model);
    QFETCH(QString, offered);
    QVERIFY(QDir(folder->path()).mkpath(QStringLiteral("kept")) && QDir(folder->path()).mkpath(QStringLiteral("gone")));
    Application::_settings->setValue(QStringLiteral("documentDirectory"), folder->filePath(documents));
    window.reset(new MainWindow);
    QVERIFY(window->newFile());
    QVERIFY(model.isEmpty() || window->saveFileAs(folder->filePath(QStringLiteral("gone/") + model)));
    QVERIFY(QDir(folder->filePath(QStringLiteral("gone"))).removeRecursively());
    dialogs.fileRequests.clear();
    QVERIFY(!window->saveFileAs(QString()));
    QVERIFY(!window->openFile());
    const QString start = offered.startsWith('~') ? QDir::home().filePath(offered.mid(2)) : folder->filePath(offered);
    QCOMPARE(dialogs.fileRequests.size(), 2);
    QCOMPARE(dialogs.fileRequests[0].startPath, start);
    QCOMPARE(dialogs.fileRequests[1].startPath, QFileInfo(start).path());
}

void TestMainWindow::modifiedModelAsksBeforeItIsReplaced()
{
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    const QString question = QStringLiteral("This model has been modified.\nDo you want to save your changes?");

    dialogs.answer = QMessageBox::Cancel;
    expectWindowUnchangedBy([&] { QVERIFY(!window->newFile()); });
    QCOMPARE(dialogs.texts(), QStringList{question});

    // Another window on the same document: this one is not the last, so nobody is asked.
    {
        MainWindow second(window->unitSystem());
        second.setDocumentModel(window->documentModel());
        dialogs.boxes.clear();
        QVERIFY(window->newFile());
        QVERIFY(dialogs.boxes.isEmpty());
    }

    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    dialogs.answer = QMessageBox::Discard;
    dialogs.boxes.clear();
    QVERIFY(window->newFile());
    QCOMPARE(dialogs.texts(), QStringList{question});
    QVERIFY(!window->isWindowModified());

    // The file the window shows, opened again after a Save answer, shows the edits saved.
    const QString path = folder->filePath(QStringLiteral("kept.varou"));
    QVERIFY(window->saveFileAs(path));
    window->documentModel()->titles()->setNote(QStringLiteral("edited"));
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    dialogs.answer = QMessageBox::Save;
    QVERIFY(window->openFile(path));
    QCOMPARE(window->documentModel()->titles()->note(), QStringLiteral("edited"));
    QVERIFY(!window->isWindowModified());
}

// Stamped at opening and at saving: a change by another program since is
// replaced only on a yes.
void TestMainWindow::saveAsksWhenAnotherProgramChangedTheFile()
{
    const QString path = folder->filePath(QStringLiteral("kept.varou"));
    QVERIFY(window->saveFileAs(path) && window->newFile() && window->openFile(path));
    QVERIFY(writeBytes(path, "another program's"));
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    dialogs.answer = QMessageBox::No;
    QVERIFY(!window->saveFile());
    QCOMPARE(dialogs.texts(), QStringList{"The file has been changed by another program. Replace it?"});
    QCOMPARE(dialogs.boxes[0].defaultButton, QMessageBox::No);
    QCOMPARE(fileBytes(path), QByteArray("another program's"));
    QVERIFY(window->isWindowModified());
    dialogs.answer = QMessageBox::Yes;
    QVERIFY(window->saveFile() && window->saveFile());
    QCOMPARE(dialogs.boxes.size(), 2);
    QVERIFY(fileBytes(path) != "another program's");
}

// A touch changes times and no byte; a rewrite may keep the size and set the time back.
void TestMainWindow::saveAsksOnlyWhenTheBytesChanged()
{
    const QString path = folder->filePath(QStringLiteral("kept.varou"));
    QVERIFY(window->saveFileAs(path));
    const QByteArray name = QFile::encodeName(path);
    struct stat saved = {};
    QVERIFY(::stat(name.constData(), &saved) == 0);
    const struct timespec later[2] = {saved.st_atim, {saved.st_mtim.tv_sec + 60, 0}};
    QVERIFY(::utimensat(AT_FDCWD, name.constData(), later, 0) == 0);
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    QVERIFY(window->saveFile() && dialogs.boxes.isEmpty());
    QByteArray bytes = fileBytes(path);
    bytes[0] = char(~bytes.at(0));
    QVERIFY(::stat(name.constData(), &saved) == 0 && writeBytes(path, bytes));
    const struct timespec back[2] = {saved.st_atim, saved.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, name.constData(), back, 0) == 0);
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    dialogs.answer = QMessageBox::No;
    QVERIFY(!window->saveFile());
    QCOMPARE(dialogs.texts(), QStringList{"The file has been changed by another program. Replace it?"});
}

// The dialog asks nothing: the program completes the name, then refuses a
// folder and asks about a file.
void TestMainWindow::saveAsChecksTheChosenNameBeforeAsking()
{
    const QString path = folder->filePath(QStringLiteral("plan.varou"));
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("plan.varou")));
    dialogs.fileAnswers = QStringList{folder->filePath(QStringLiteral("plan")), path};
    dialogs.answer = QMessageBox::No;
    QVERIFY(!window->saveFileAs(QString()) && !dialogs.fileRequests[0].confirmReplacing);
    QVERIFY(QDir(folder->path()).rmdir(QStringLiteral("plan.varou")) && writeBytes(path, "earlier"));
    QVERIFY(!window->saveFileAs(QString()));
    QCOMPARE(dialogs.texts(), QStringList({"The model could not be saved.\nIt is a folder: " + path,
                                           "The file '" + path + "' already exists.\nDo you want to replace it?"}));
}

void TestMainWindow::largeModelIsSavedAndOpenedAsItsWindowServesEvents_data()
{
    // How far the model, then its file, is below the size from which the work is shown.
    QTest::addColumn<int>("below");
    // No thread can start for the save: it is done at once.
    QTest::addColumn<bool>("noThread");
    QTest::newRow("at the size shown") << 0 << false;
    QTest::newRow("one below") << 1 << false;
    QTest::newRow("at the size shown, no thread for the save") << 0 << true;
}

// A save, then an opening, shown as work: the window serves its events
// meanwhile, its progress shown, and takes no key, command or close; the
// file holds the model as it was, and opens whole. The window closes after.
void TestMainWindow::largeModelIsSavedAndOpenedAsItsWindowServesEvents()
{
    QFETCH(int, below);
    QFETCH(bool, noThread);
    const GuiWatchdog watchdog("a large model saved and opened");
    fillChainModel(*window, 1000);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    const QSharedPointer<DocumentModel> document = window->documentModel();
    document->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    const QByteArray text = window->writeXMLDocumentFile();
    // Several pieces of the text are read between two passes of the events.
    QVERIFY(text.size() > 2 * DocumentXml::pacePiece);
    const QString path = folder->filePath(QStringLiteral("large.varou"));
    MainWindow::_savingShownFrom = document->structureModel()->everything().size() + below;

    ServedDuringWork saving(window.data(), path);
    refusedFrom = noThread ? pthread_self() : pthread_t();
    QVERIFY(window->saveFileAs(path) && refusedFrom.load() == pthread_t());
    QCOMPARE(saving.served, below == 0 && !noThread);
    QCOMPARE(saving.shownAndRefused, below == 0 && !noThread);
    QVERIFY(!saving.fileThere && !window->isWindowModified());
    QCOMPARE(document->selectionModel()->selection().size(), 1000);
    QByteArray saved;
    QCOMPARE(NativeContainer::readFile(path, &saved), NativeContainer::Status::Ok);
    QCOMPARE(withNumberedIds(QString::fromUtf8(saved)), withNumberedIds(QString::fromUtf8(text)));
    // Once the save is over, the same key reaches the model.
    QTRY_VERIFY(saving.served);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QVERIFY(document->selectionModel()->selection().isEmpty());

    dialogs.answer = QMessageBox::Discard;
    QVERIFY(window->newFile());
    dialogs.boxes.clear();
    MainWindow::_openingShownFrom = QFileInfo(path).size() + below;
    ServedDuringWork opening(window.data(), path);
    QVERIFY(window->openFile(path));
    QCOMPARE(opening.served, below == 0);
    QCOMPARE(opening.shownAndRefused && opening.partWay, below == 0);
    QVERIFY(!window->findChild<QProgressDialog*>() && !window->isWindowModified() && dialogs.boxes.isEmpty());
    QCOMPARE(window->documentModel()->busyCount(), 0);
    QCOMPARE(withNumberedIds(QString::fromUtf8(window->writeXMLDocumentFile())),
             withNumberedIds(QString::fromUtf8(text)));
    QTRY_VERIFY(opening.served);
    QVERIFY(window->close());
    window.take(); // closed, it goes by itself
}

VARO_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
