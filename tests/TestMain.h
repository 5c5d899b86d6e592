#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#define VARO_TEST_APPLICATION QApplication
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#define VARO_TEST_APPLICATION QGuiApplication
#else
#define VARO_TEST_APPLICATION QCoreApplication
#endif

// Keeps a picture for a person to look at, in the folder VARO_SCREENSHOTS
// names; without it nothing is written, so no run leaves files behind or
// depends on a shared folder being writable.
template <typename Picture>
void keepForReview(const Picture& picture, const QString& fileName)
{
    if (qEnvironmentVariableIsEmpty("VARO_SCREENSHOTS"))
        return;
    const QString path = QDir(qEnvironmentVariable("VARO_SCREENSHOTS")).filePath(fileName);
    QDir().mkpath(QFileInfo(path).path());
    picture.save(path);
}

// Fails a test run on every Qt warning, critical or fatal message that no
// QTest::ignoreMessage expected. During the run QTest's own handler swallows
// the expected messages and logs the others; a second log of the run, in a
// temporary file, is where those are counted. Messages before and after the
// run, such as those of the test object's destruction, reach a handler of
// this class. Not counted are the few messages of the X platform layer that
// depend on how fast the X server answers (isXServerTiming).
class QtWarningCount
{
public:
    // The X connection's thread may log already: the handler it calls finds
    // the one before it known, and Qt's default answers meanwhile.
    QtWarningCount()
    {
        previousHandler() = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(&QtWarningCount::handle);
    }
    ~QtWarningCount() { qInstallMessageHandler(previousHandler()); }

    // QTest::qExec with the second log.
    int exec(QObject* test, int argc, char** argv)
    {
        QTemporaryFile log(QDir::tempPath() + QStringLiteral("/varo-test-XXXXXX.xml"));
        if (!log.open())
            return QTest::qExec(test, argc, argv);
        log.close();
        // In XML, which -silent does not thin as it does the plain text.
        QByteArray logOption = QFile::encodeName(log.fileName()) + ",xml";
        static char output[] = "-o";
        static char standardOutput[] = "-,txt";
        std::vector<char*> arguments(argv, argv + argc);
        bool logsChosen = false;
        for (int i = 1; i < argc; ++i)
            logsChosen = logsChosen || std::strcmp(argv[i], "-o") == 0;
        // Given one log, QTest no longer writes to the standard output by itself.
        if (!logsChosen) {
            arguments.push_back(output);
            arguments.push_back(standardOutput);
        }
        arguments.push_back(output);
        arguments.push_back(logOption.data());
        const int result = QTest::qExec(test, int(arguments.size()), arguments.data());

        QList<Result> results;
        QFile written(log.fileName());
        if (written.open(QIODevice::ReadOnly))
            read(&written, &results);
        if (result == 0) {
            notRun = whatDidNotRun(*test->metaObject(), argc, argv, results);
            skipped = skippedAll(results);
        }
        return result;
    }

    // The exit code: the run's own, or 1 when it passed with warnings or
    // without running something it was asked for, or skippedExitCode when it
    // passed but skipped every test function it ran.
    int verdict(int result) const
    {
        for (const QByteArray& what : notRun)
            std::printf("FAIL!  : %s\n", what.constData());
        const int warnings = logged + outside();
        if (warnings > 0)
            std::printf("FAIL!  : %d Qt warning(s) that no test expected, marked QWARN, QSYSTEM, QCRITICAL or QFATAL "
                        "above or printed outside the test functions\n",
                        warnings);
        std::fflush(stdout);
        if (warnings == 0 && notRun.isEmpty())
            return result == 0 && skipped ? skippedExitCode : result;
        return result != 0 ? result : 1;
    }

    // CTest's SKIP_RETURN_CODE of every test program's entry
    // (VARO_TEST_SKIPPED in tests/CMakeLists.txt).
    static constexpr int skippedExitCode = 77;

private:
    // A result of the log: a test function, its row if it has rows, and
    // what came of it, as Qt Test's XML names it ("pass", "fail", "skip",
    // "xfail" ...).
    struct Result
    {
        QByteArray function;
        QByteArray row;
        QByteArray kind;
    };

    // Reads Qt Test's XML log, and counts its warnings: a TestFunction
    // element holds an Incident for each result and a Message for each
    // message, a skip among them, each with the row's DataTag if it has one
    // and a Description.
    void read(QIODevice* log, QList<Result>* results)
    {
        QXmlStreamReader xml(log);
        QByteArray function;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const bool incident = xml.name() == QLatin1String("Incident");
            if (xml.name() == QLatin1String("TestFunction"))
                function = xml.attributes().value(QLatin1String("name")).toUtf8();
            if (!incident && xml.name() != QLatin1String("Message"))
                continue;
            const QByteArray kind = xml.attributes().value(QLatin1String("type")).toUtf8();
            QByteArray row, text;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("DataTag"))
                    row = xml.readElementText().toUtf8();
                else if (xml.name() == QLatin1String("Description"))
                    text = xml.readElementText().toUtf8();
                else
                    xml.skipCurrentElement();
            }
            if (incident || kind == "skip")
                results->append({function, row, kind});
            // Qt 5 logs a critical message as "system".
            logged += (kind == "qwarn" && !isXServerTiming(text)) || kind == "system" || kind == "qfatal";
        }
    }

    static bool isWholeClassStep(const QByteArray& function)
    {
        return function == "initTestCase" || function == "cleanupTestCase";
    }
    static bool skippedInInitTestCase(const QList<Result>& results)
    {
        return std::any_of(results.begin(), results.end(),
                           [](const Result& r) { return r.function == "initTestCase" && r.kind == "skip"; });
    }

    // Whether every test function that ran skipped, or the class skipped
    // in initTestCase: the entry tested nothing, and must not show as passed.
    static bool skippedAll(const QList<Result>& results)
    {
        bool any = false;
        for (const Result& r : results) {
            if (!isWholeClassStep(r.function) && r.kind != "skip")
                return false;
            any = any || !isWholeClassStep(r.function);
        }
        return any || skippedInInitTestCase(results);
    }

    // Qt Test runs nothing of a function asked for with a row it does not
    // have, or with a row when it has none, and still passes; a CTest entry
    // that names such a row would test nothing and stay green. Every
    // function or row the command line names must have a result in the log,
    // and a run that names none must have run a test function.
    static QList<QByteArray> whatDidNotRun(const QMetaObject& test, int argc, char** argv,
                                           const QList<Result>& results)
    {
        // Skipped whole, the class ran nothing it was asked for.
        if (skippedInInitTestCase(results))
            return {};
        // Qt Test's options that take a value, as its -help lists them, and
        // the application's -platform; what follows them names no test. The
        // same list is in tests/ListedFunctions.cmake.
        static const char* const withValue[] = {"-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay",
                                                "-perfcounter", "-iterations", "-median", "-minimumvalue",
                                                "-minimumtotal", "-platform"};
        QList<QByteArray> missing;
        bool named = false;
        for (int i = 1; i < argc; ++i) {
            const QByteArray argument(argv[i]);
            if (argument.startsWith('-')) {
                // Asked for lists, or for help, the program runs no test; so
                // also in tests/ListedFunctions.cmake.
                if (argument == "-functions" || argument == "-datatags" || argument == "-help" || argument == "-h")
                    return {};
                for (const char* option : withValue)
                    i += argument == option ? 1 : 0;
                continue;
            }
            named = true;
            const int colon = argument.indexOf(':');
            const QByteArray function = argument.left(colon < 0 ? argument.size() : colon);
            const QByteArray row = colon < 0 ? QByteArray() : argument.mid(colon + 1);
            // "function:", with an empty row, runs every row.
            const bool anyRow = row.isEmpty();
            if (std::any_of(results.begin(), results.end(), [&](const Result& r) {
                    return r.function == function && (anyRow || r.row == row);
                }))
                continue;
            const bool hasRows = test.indexOfMethod(function + "_data()") >= 0;
            if (anyRow)
                missing.append(function + "() did not run");
            else if (hasRows)
                missing.append(function + "() has no row '" + row + "'; nothing of it ran");
            else
                missing.append(function + "() has no rows, so there is no row '" + row + "'; nothing of it ran");
        }
        if (!named && std::all_of(results.begin(), results.end(),
                                  [](const Result& r) { return isWholeClassStep(r.function); }))
            missing.append("the program ran no test function");
        return missing;
    }

    // The X platform layer's warnings that tell how fast the X server
    // answered, not what the program did, as logged: "qt.qpa.xcb: " and the
    // text. Only these words of that category pass:
    // - the focus refused to a window hidden again before the server gave it;
    // - the position asked of a window that is gone when the server answers;
    // - a window shown again before the server told that it was hidden.
    static bool isXServerTiming(const QByteArray& line)
    {
        static const char* const error = "qt.qpa.xcb: QXcbConnection: XCB error: ";
        const int at = line.indexOf(error);
        if (at < 0)
            return line.contains("qt.qpa.xcb: internal error:  void QXcbWindow::setNetWmStateOnUnmappedWindow() "
                                 "called on mapped window");
        const QByteArray message = line.mid(at + int(std::strlen(error)));
        return (message.startsWith("8 (BadMatch), ") && message.contains(", major code: 42 (SetInputFocus), "))
               || (message.startsWith("3 (BadWindow), ") && message.contains(", major code: 40 (TranslateCoords), "));
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const QByteArray asLogged = QByteArray(context.category ? context.category : "") + ": " + message.toUtf8();
        if ((type == QtWarningMsg && !isXServerTiming(asLogged)) || type == QtCriticalMsg || type == QtFatalMsg)
            ++outside();
        previousHandler().load()(type, context, message);
    }
    static std::atomic<int>& outside()
    {
        static std::atomic<int> count{0};
        return count;
    }
    static std::atomic<QtMessageHandler>& previousHandler()
    {
        static std::atomic<QtMessageHandler> handler{nullptr};
        return handler;
    }

    int logged = 0;
    QList<QByteArray> notRun;
    bool skipped = false;
};

// Runs a test class, counting the warnings from its construction to its
// destruction.
template <class TestClass>
int runTestCountingWarnings(int argc, char** argv)
{
    QtWarningCount count;
    int result = 0;
    {
        TestClass test;
        result = count.exec(&test, argc, argv);
    }
    return count.verdict(result);
}

// The test mains: QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN,
// failing on unexpected Qt warnings.
#define VARO_TEST_MAIN_ON(ApplicationClass, TestClass)                                                              \
    int main(int argc, char* argv[])                                                                                \
    {                                                                                                               \
        ApplicationClass application(argc, argv);                                                                   \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                  \
        return runTestCountingWarnings<TestClass>(argc, argv);                                                      \
    }

#define VARO_TEST_MAIN(TestClass) VARO_TEST_MAIN_ON(VARO_TEST_APPLICATION, TestClass)
#define VARO_GUILESS_TEST_MAIN(TestClass) VARO_TEST_MAIN_ON(QCoreApplication, TestClass)

#define VARO_APPLESS_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char* argv[])                                                                                \
    {                                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                  \
        return runTestCountingWarnings<TestClass>(argc, argv);                                                      \
    }
