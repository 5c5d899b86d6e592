#include "TestMain.h"

#include <QtTest>

// The test main fails a run that was asked for a function or a row that the
// program does not have, where Qt Test alone would run nothing and pass. Run
// whole, this passes; the entries that ask it for what it lacks must fail,
// and one that asks for the skipping function alone must show as skipped.
class TestTestMain : public QObject
{
    Q_OBJECT

private slots:
    void withRows_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void withRows()
    {
        QFETCH(int, value);
        QVERIFY(value > 0);
    }
    void withoutRows() { QVERIFY(true); }
    void skips() { QSKIP("run alone, it tests nothing"); }
    // How fast the X server answered is no warning of the program's.
    void xServerTiming()
    {
        const QLoggingCategory xcb("qt.qpa.xcb");
        qCWarning(xcb, "QXcbConnection: XCB error: 8 (BadMatch), sequence: 7, resource id: 9, "
                       "major code: 42 (SetInputFocus), minor code: 0");
    }
};

VARO_GUILESS_TEST_MAIN(TestTestMain)
#include "tst_testmain.moc"
