#include "TestMain.h"

#include <QtTest>

// A class that skips in initTestCase runs none of its functions, the one
// named included; the test main shows the run as skipped, not as failed.
class TestSkippedClass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QSKIP("nothing here can run"); }
    void skipped() { QFAIL("ran after its class skipped"); }
};

VARO_GUILESS_TEST_MAIN(TestSkippedClass)
#include "tst_skippedclass.moc"
