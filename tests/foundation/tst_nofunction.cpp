#include "TestMain.h"

#include <QtTest>

// A class with nothing but the steps around its test functions: run whole,
// it tests nothing, and the test main fails it.
class TestNoFunction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(true); }
    void cleanupTestCase() { QVERIFY(true); }
};

VARO_GUILESS_TEST_MAIN(TestNoFunction)
#include "tst_nofunction.moc"
