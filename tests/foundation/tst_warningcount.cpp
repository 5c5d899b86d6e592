#include "TestMain.h"

#include <QtTest>

// Every test's main fails a run that printed a Qt warning no test expected,
// also one printed outside the test functions: this run passes its
// functions, warns in one of them, and then warns as the test object goes.
class TestWarningCount : public QObject
{
    Q_OBJECT

public:
    ~TestWarningCount() override { qWarning("a warning after the run"); }

private slots:
    void passes() { QVERIFY(true); }
    void warnsInside() { qWarning("a warning in a test function"); }
    void criticalInside() { qCritical("a critical message in a test function"); }
};

VARO_GUILESS_TEST_MAIN(TestWarningCount)
#include "tst_warningcount.moc"
