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
};

VARO_GUILESS_TEST_MAIN(TestTestMain)
#include "tst_testmain.moc"
