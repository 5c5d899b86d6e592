/*
 * Checks, with Qt Test, how point and trapezoidal member loads turn into end loads, deflections
 * along the span and internal forces. Most slots are data-driven: each `_data` method declares
 * columns and rows that `QFETCH` reads back in the slot of the same name, which runs once per row.
 * Every check uses the shared span and section constants, and positions are always fractions of
 * the span. Expected values come from closed-form formulas, from a Gauss rule summing point loads
 * over a span, or from adding single loads one by one and comparing with `MemberLoadSums`.
 */
#include "CloseTesting.h"
#include "AnalysisPointLoad.h"
#include "AnalysisTrapezoidLoad.h"
#include "MemberLoadSums.h"
#include "TestMain.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

// Equivalent end loads, deflections and internal forces of member loads on a
// beam fixed at both ends, against textbook results and against the point
// load integrated over the distributed one.

namespace {

// Shared by every check: the span L, the modulus E and two second moments. Iz goes with deflection
// along y (index 1) and Iy with deflection along z (index 2), as midspanResults shows.
const double L = 6.0, E = 2.1e11, Iz = 8.0e-5, Iy = 3.0e-5;

// Builds a trapezoidal load from t1 to t2, as fractions of L, with intensity vectors (axial, y, z)
// at each end; trapezoidEqualsIntegratedPointLoads treats the intensity as linear between them.
AnalysisTrapezoidLoad trapezoid(double t1, double t2, const Vector3& w1, const Vector3& w2)
{
    AnalysisTrapezoidLoad load;
    load.start = t1, load.end = t2, load.startIntensity = w1, load.endIntensity = w2;
    return load;
}

// Builds a point load at fraction t with one nonzero entry; the rows use indices 0–2 as forces
// along x, y and z, and 3–5 as couples about x, y and z.
AnalysisPointLoad pointLoad(double t, int component, double value)
{
    AnalysisPointLoad load{t, Vector6::zeroed()};
    load.force[component] = value;
    return load;
}

// Copies the list in order into the vector's storage; every caller passes exactly six values.
Vector6 values(std::initializer_list<double> v)
{
    Vector6 r;
    std::copy(v.begin(), v.end(), &r[0]);
    return r;
}

// Moment entries (3–5) are judged against forceScale·L, so an error in a moment counts like the
// same force acting over the span.
void compareVectors(const Vector6& actual, const Vector6& expected, double forceScale, const char* which)
{
    for (int k = 0; k < 6; ++k) {
        const double scale = k < 3 ? forceScale : forceScale * L;
        QVERIFY2(closeTo(actual[k], expected[k], 1e-9, scale),
                 qPrintable(QStringLiteral("%1[%2] = %3, expected %4").arg(which).arg(k).arg(actual[k], 0, 'g', 15)
                                .arg(expected[k], 0, 'g', 15)));
    }
}

// Five-point Gauss–Legendre rule on [a, b], exact for polynomials to degree 9.
template <class F>
double integrate(F f, double a, double b)
{
    // Nodes on [−1, 1]: each is mapped to (a+b)/2 + (b−a)/2·x, and the weighted sum is scaled by
    // the half-width. For a = 1.2 and b = 4.2 the half-width is 1.5.
    static const double x[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
    static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850562389,
                                0.2369268850562389};
    double s = 0.0;
    for (int i = 0; i < 5; ++i)
        s += w[i] * f((a + b) / 2 + (b - a) / 2 * x[i]);
    return s * (b - a) / 2;
}

} // namespace

// Lets these types sit in QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(AnalysisPointLoad)
Q_DECLARE_METATYPE(AnalysisTrapezoidLoad)
Q_DECLARE_METATYPE(Vector6)

class TestMemberLoads : public QObject
{
    Q_OBJECT

private slots:
    void textbookEndLoads_data();
    void textbookEndLoads();
    void trapezoidEqualsIntegratedPointLoads_data();
    void trapezoidEqualsIntegratedPointLoads();
    void deflectionVanishesAtEndsAndIsContinuous_data();
    void deflectionVanishesAtEndsAndIsContinuous();
    void midspanResults();
    void axialLoads();
    void summedLoadsGiveWhatEachLoadGives_data();
    void summedLoadsGiveWhatEachLoadGives();
};

// Each row picks a load with isPoint and leaves the other load default. It gives the loads
// expected on end 1 (x = 0) and end 2 (x = L), with forces in the same sense as the load.
void TestMemberLoads::textbookEndLoads_data()
{
    QTest::addColumn<bool>("isPoint");
    QTest::addColumn<AnalysisPointLoad>("point");
    QTest::addColumn<AnalysisTrapezoidLoad>("distributed");
    QTest::addColumn<Vector6>("end1");
    QTest::addColumn<Vector6>("end2");

    // With w = 5e3 and L² = 36, uniform w along y gives 15e3 at each end and a moment of ±15e3.
    const double w = 5e3, P = 20e3, M = 8e3, L2 = L * L;
    const Vector3 wy(0, w, 0), wz(0, 0, w), none;
    const AnalysisPointLoad noPoint;
    const AnalysisTrapezoidLoad noLoad;

    QTest::newRow("uniform along y: wL/2, ±wL²/12")
        << false << noPoint << trapezoid(0, 1, wy, wy) << values({0, w * L / 2, 0, 0, 0, w * L2 / 12})
        << values({0, w * L / 2, 0, 0, 0, -w * L2 / 12});
    QTest::newRow("uniform along z: the moments turn about −y")
        << false << noPoint << trapezoid(0, 1, wz, wz) << values({0, 0, w * L / 2, 0, -w * L2 / 12, 0})
        << values({0, 0, w * L / 2, 0, w * L2 / 12, 0});
    QTest::newRow("triangle rising: 3wL/20, 7wL/20, wL²/30, wL²/20")
        << false << noPoint << trapezoid(0, 1, none, wy) << values({0, 3 * w * L / 20, 0, 0, 0, w * L2 / 30})
        << values({0, 7 * w * L / 20, 0, 0, 0, -w * L2 / 20});
    QTest::newRow("triangle falling") << false << noPoint << trapezoid(0, 1, wy, none)
                                      << values({0, 7 * w * L / 20, 0, 0, 0, w * L2 / 20})
                                      << values({0, 3 * w * L / 20, 0, 0, 0, -w * L2 / 30});
    // Axial, opposite signs: the shares ∫w(x)(L − x)/L dx = L(2w1 + w2)/6 and
    // ∫w(x)x/L dx = L(w1 + 2w2)/6, though the resultant is zero.
    QTest::newRow("axial with opposite signs")
        << false << noPoint << trapezoid(0, 1, Vector3(10, 0, 0), Vector3(-10, 0, 0))
        << values({L * (20 - 10) / 6, 0, 0, 0, 0, 0}) << values({L * (10 - 20) / 6, 0, 0, 0, 0, 0});
    QTest::newRow("point at midspan: P/2, ±PL/8") << true << pointLoad(0.5, 1, P) << noLoad
                                                  << values({0, P / 2, 0, 0, 0, P * L / 8})
                                                  << values({0, P / 2, 0, 0, 0, -P * L / 8});
    // Worked: a = 1.5, b = 4.5, L³ = 216. End 1 takes P·20.25·9/216 = 0.84375P and end 2 takes
    // P·2.25·15/216 = 0.15625P, together P.
    const double a = L / 4, b = L - a;
    QTest::newRow("point at a quarter along z: Pb²(3a+b)/L³, Pab²/L²")
        << true << pointLoad(0.25, 2, P) << noLoad
        << values({0, 0, P * b * b * (3 * a + b) / (L2 * L), 0, -P * a * b * b / L2, 0})
        << values({0, 0, P * a * a * (a + 3 * b) / (L2 * L), 0, P * a * a * b / L2, 0});
    // Axial force and torsion split in proportion to the distance from the other end: 0.75 to end
    // 1 and 0.25 to end 2.
    QTest::newRow("axial force and torsion at a quarter")
        << true << AnalysisPointLoad{0.25, values({P, 0, 0, M, 0, 0})} << noLoad << values({0.75 * P, 0, 0, 0.75 * M, 0, 0})
        << values({0.25 * P, 0, 0, 0.25 * M, 0, 0});
    // A central couple: 3M/2L at the ends and M/4 at each, in its own sense.
    QTest::newRow("couple about z at midspan") << true << pointLoad(0.5, 5, M) << noLoad
                                               << values({0, -1.5 * M / L, 0, 0, 0, -M / 4})
                                               << values({0, 1.5 * M / L, 0, 0, 0, -M / 4});
    // A force along +z at x gives −x·Fz about y, so the end forces swap sign compared with the row
    // above. The end-2 force −2000 gives +12000, which again balances to M.
    QTest::newRow("couple about y at midspan") << true << pointLoad(0.5, 4, M) << noLoad
                                               << values({0, 0, 1.5 * M / L, 0, -M / 4, 0})
                                               << values({0, 0, -1.5 * M / L, 0, -M / 4, 0});
}

void TestMemberLoads::textbookEndLoads()
{
    QFETCH(bool, isPoint);
    QFETCH(AnalysisPointLoad, point);
    QFETCH(AnalysisTrapezoidLoad, distributed);
    QFETCH(Vector6, end1);
    QFETCH(Vector6, end2);

    Vector6 e1, e2;
    if (isPoint)
        point.localEndForces(L, &e1, &e2);
    else
        distributed.localEndForces(L, &e1, &e2);
    // The scale is the largest expected force, or end 1's moment about z divided by L, whichever
    // is greater. For the midspan point row it is max(P/2, P/8) = 10e3.
    const double scale = std::max({std::fabs(end1[0]), std::fabs(end1[1]), std::fabs(end1[2]), std::fabs(end2[1]),
                                   std::fabs(end2[2]), std::fabs(end1[5]) / L});
    compareVectors(e1, end1, scale, "end1");
    compareVectors(e2, end2, scale, "end2");
}

void TestMemberLoads::trapezoidEqualsIntegratedPointLoads_data()
{
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("t2");
    QTest::addColumn<Vector3>("w1");
    QTest::addColumn<Vector3>("w2");

    QTest::newRow("partial, rising") << 0.2 << 0.7 << Vector3(3, 1e3, -2e3) << Vector3(5, 4e3, 1e3);
    QTest::newRow("partial, opposite signs") << 0.1 << 0.5 << Vector3(-40, 2e3, 3e3) << Vector3(25, -6e3, -1e3);
    QTest::newRow("near end 2") << 0.8 << 1.0 << Vector3(7, -1e3, 0) << Vector3(2, 0, 5e3);
    QTest::newRow("full length") << 0.0 << 1.0 << Vector3(12, 2e3, 2e3) << Vector3(-3, 2e3, -2e3);
}

// The end loads of w(x) equal those of the point loads w(x)·dx integrated
// over the span.
void TestMemberLoads::trapezoidEqualsIntegratedPointLoads()
{
    QFETCH(double, t1);
    QFETCH(double, t2);
    QFETCH(Vector3, w1);
    QFETCH(Vector3, w2);

    Vector6 e1, e2;
    trapezoid(t1, t2, w1, w2).localEndForces(L, &e1, &e2);

    // Start and end of the loaded part in length units; the rows all keep t2 > t1, so a2 − a1 is
    // never zero.
    const double a1 = t1 * L, a2 = t2 * L;
    double scale = 0.0;
    for (int end = 0; end < 2; ++end)
        for (int k = 0; k < 6; ++k) {
            // The point load at x carries the intensity interpolated from w1 at a1 (s = 0) to w2
            // at a2 (s = 1). Only entries 0–2 are set, so the distributed load carries no couples.
            const auto share = [&](double x) {
                const double s = (x - a1) / (a2 - a1);
                AnalysisPointLoad p{x / L, Vector6::zeroed()};
                for (int c = 0; c < 3; ++c)
                    p.force[c] = (1 - s) * w1[c] + s * w2[c];
                Vector6 p1, p2;
                p.localEndForces(L, &p1, &p2);
                return end == 0 ? p1[k] : p2[k];
            };
            // The point-load shares in the textbook rows are at most cubic in position. Times a
            // linear intensity they reach degree four, which the five-point rule integrates
            // exactly.
            const double expected = integrate(share, a1, a2);
            // A running largest, in force units, of the expected entries met so far; moment
            // entries are divided by L here and multiplied back below.
            scale = std::max(scale, std::fabs(expected) / (k < 3 ? 1.0 : L));
            const double actual = end == 0 ? e1[k] : e2[k];
            QVERIFY2(closeTo(actual, expected, 1e-9, scale * (k < 3 ? 1.0 : L)),
                     qPrintable(QStringLiteral("end %1 [%2] = %3, expected %4").arg(end + 1).arg(k).arg(actual, 0, 'g', 15)
                                    .arg(expected, 0, 'g', 15)));
        }
}

void TestMemberLoads::deflectionVanishesAtEndsAndIsContinuous_data()
{
    QTest::addColumn<bool>("isPoint");
    QTest::addColumn<AnalysisPointLoad>("point");
    QTest::addColumn<AnalysisTrapezoidLoad>("distributed");
    // The joints are where the load acts, starts or stops; the deflection must not jump there.
    QTest::addColumn<QVector<double>>("joints");

    const AnalysisPointLoad noPoint;
    const AnalysisTrapezoidLoad noLoad;
    QTest::newRow("force") << true << AnalysisPointLoad{0.3, values({0, 4e3, -2e3, 0, 0, 0})} << noLoad
                           << QVector<double>{0.3};
    QTest::newRow("couples") << true << AnalysisPointLoad{0.65, values({0, 0, 0, 0, 3e3, -5e3})} << noLoad
                             << QVector<double>{0.65};
    QTest::newRow("partial trapezoid") << false << noPoint
                                       << trapezoid(0.25, 0.6, Vector3(0, 2e3, -1e3), Vector3(0, -3e3, 4e3))
                                       << QVector<double>{0.25, 0.6};
}

void TestMemberLoads::deflectionVanishesAtEndsAndIsContinuous()
{
    QFETCH(bool, isPoint);
    QFETCH(AnalysisPointLoad, point);
    QFETCH(AnalysisTrapezoidLoad, distributed);
    QFETCH(QVector<double>, joints);

    // Each call gets a fresh vector, because the accumulate calls add into their output, as the
    // resets in midspanResults show; so each sample reports this load alone.
    const auto deflection = [&](double t) {
        Vector3 d;
        if (isPoint)
            point.accumulateDeflectionAtPoint(L, E, Iz, Iy, t, &d);
        else
            distributed.accumulateDeflectionAtPoint(L, E, Iz, Iy, t, &d);
        return d;
    };
    // Scale: the largest deflection along the span.
    double scale = 0.0;
    // 101 samples, t = 0, 0.01, …, 1, of the y and z deflections.
    for (int i = 0; i <= 100; ++i)
        for (int c = 1; c < 3; ++c)
            scale = std::max(scale, std::fabs(deflection(i / 100.0)[c]));
    // Without this, a zero scale would make the relative checks below demand exact zeros.
    QVERIFY(scale > 0.0);
    // Only y and z are checked; the axial entry 0 is left out.
    for (int c = 1; c < 3; ++c) {
        QVERIFY(std::fabs(deflection(0.0)[c]) <= 1e-12 * scale);
        QVERIFY(std::fabs(deflection(1.0)[c]) <= 1e-12 * scale);
        for (double t : joints) {
            // nextafter(t, 0.0) is the largest double below t, so left is the value just before
            // the joint. A couple may kink the slope, but the deflection must still meet.
            const double left = deflection(std::nextafter(t, 0.0))[c], right = deflection(t)[c];
            QVERIFY2(std::fabs(left - right) <= 1e-9 * scale, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        }
    }
}

// Fixed at both ends: w gives wL⁴/384EI and a sagging wL²/24 at midspan, a
// central P gives PL³/192EI; a load towards +y bends the member towards +y.
void TestMemberLoads::midspanResults()
{
    const double w = 5e3, P = 20e3;
    // Its y intensity falls from w to zero while z rises from zero to w. By symmetry its midspan y
    // deflection is half the uniform value: wL⁴/768EI.
    const AnalysisTrapezoidLoad uniform = trapezoid(0, 1, Vector3(0, w, 0), Vector3(0, 0, w));
    Vector3 d;
    uniform.accumulateDeflectionAtPoint(L, E, Iz, Iy, 0.5, &d);
    VERIFY_CLOSE(d[1], w * std::pow(L, 4) / (768 * E * Iz), 1e-9, 0.0); // the half of w rising to midspan
    const AnalysisTrapezoidLoad both = trapezoid(0, 1, Vector3(0, w, w), Vector3(0, w, w));
    d = Vector3();
    both.accumulateDeflectionAtPoint(L, E, Iz, Iy, 0.5, &d);
    // Worked: 5e3·1296/(384·2.1e11·8e-5) = 6.48e6/6.4512e9 ≈ 1.0045e-3.
    VERIFY_CLOSE(d[1], w * std::pow(L, 4) / (384 * E * Iz), 1e-9, 0.0);
    VERIFY_CLOSE(d[2], w * std::pow(L, 4) / (384 * E * Iy), 1e-9, 0.0);

    Vector6 f = Vector6::zeroed();
    // At midspan the shear is nil by symmetry and the moment about z is −wL²/24 = −7500. At the
    // end it is +wL²/12 = 15000.
    both.accumulateForceAtPoint(L, 0.5, &f);
    QVERIFY(std::fabs(f[1]) <= 1e-9 * w * L);
    VERIFY_CLOSE(f[5], -w * L * L / 24, 1e-9, 0.0);
    f = Vector6::zeroed();
    both.accumulateForceAtPoint(L, 0.0, &f);
    VERIFY_CLOSE(f[5], w * L * L / 12, 1e-9, 0.0);

    d = Vector3();
    pointLoad(0.5, 1, P).accumulateDeflectionAtPoint(L, E, Iz, Iy, 0.5, &d);
    // Worked: 20e3·216/(192·2.1e11·8e-5) = 4.32e6/3.2256e9 ≈ 1.339e-3.
    VERIFY_CLOSE(d[1], P * L * L * L / (192 * E * Iz), 1e-9, 0.0);
    // The shear steps by P at the load, taking the value after it.
    Vector6 before = Vector6::zeroed(), at = Vector6::zeroed();
    // before is taken at the largest double below 0.5, so the two calls straddle the load.
    pointLoad(0.5, 1, P).accumulateForceAtPoint(L, std::nextafter(0.5, 0.0), &before);
    pointLoad(0.5, 1, P).accumulateForceAtPoint(L, 0.5, &at);
    VERIFY_CLOSE(at[1] - before[1], P, 1e-9, 0.0);
}

// Axial intensities totalling under 1 N/m carry no axial end loads. The axial
// force just inside each end is the end load carried there, for intensities
// of either sign.
void TestMemberLoads::axialLoads()
{
    Vector6 e1, e2;
    // An exact zero is demanded, though the share formula L(2w1 + w2)/6 would give 1.4 here.
    trapezoid(0, 1, Vector3(0.5, 0, 0), Vector3(0.4, 0, 0)).localEndForces(L, &e1, &e2);
    QCOMPARE(e1[0], 0.0);
    QCOMPARE(e2[0], 0.0);
    trapezoid(0, 1, Vector3(0.5, 0, 0), Vector3(-0.5, 0, 0)).localEndForces(L, &e1, &e2);
    // Worked: L(2·0.5 − 0.5)/6 = 6·0.5/6 = 0.5, the share given by the textbook row's formula.
    QVERIFY(std::fabs(e1[0] - L * 0.5 / 6) < 1e-12);

    // Opposite signs in both orders and one same-sign pair, all loaded from 0.1 to 0.8 of the
    // span.
    for (const auto& w : {std::make_pair(10.0, -10.0), std::make_pair(-3.0, 8.0), std::make_pair(4.0, 6.0)}) {
        const AnalysisTrapezoidLoad load = trapezoid(0.1, 0.8, Vector3(w.first, 0, 0), Vector3(w.second, 0, 0));
        Vector6 f0 = Vector6::zeroed(), f1 = Vector6::zeroed();
        load.localEndForces(L, &e1, &e2);
        load.accumulateForceAtPoint(L, 0.0, &f0);
        load.accumulateForceAtPoint(L, 1.0, &f1);
        // Just inside end 1 the axial force is minus the end load, and at end 2 it is the end load
        // itself. The tolerance is scaled by |w1|·L.
        VERIFY_CLOSE(f0[0], -e1[0], 1e-9, std::fabs(w.first) * L);
        VERIFY_CLOSE(f1[0], e2[0], 1e-9, std::fabs(w.first) * L);
    }
}

void TestMemberLoads::summedLoadsGiveWhatEachLoadGives_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("trapezoids");
    QTest::newRow("point forces and couples") << 300 << 0;
    QTest::newRow("overlapping trapezoids, some from end to end, some short") << 0 << 120;
    QTest::newRow("both") << 150 << 80;
}

// Loads summed once give at every place what the loads give one by one:
// at random places, at each load's own position and just before it, and at
// the ends, where the deflection is nil. What rounding may part them is a
// few units of the last place of what the loads make each at their largest,
// summed: well below 1e-11 of it for some hundreds of loads.
void TestMemberLoads::summedLoadsGiveWhatEachLoadGives()
{
    QFETCH(int, points);
    QFETCH(int, trapezoids);
    // The seed comes from the counts, so each row draws its own fixed sequence (2100, 120, 1130)
    // and any failure repeats.
    QRandomGenerator random(quint32(7 * points + trapezoids));
    const auto between = [&](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
    std::vector<AnalysisPointLoad> pointLoads;
    std::vector<AnalysisTrapezoidLoad> trapezoidLoads;
    QVector<double> places{0.0, 1.0};
    for (int i = 0; i < points; ++i) {
        Vector6 P;
        for (int k = 0; k < 6; ++k)
            P[k] = between(-20e3, 20e3);
        // Positions in 0.01–0.99 keep point loads off the ends.
        pointLoads.push_back(AnalysisPointLoad{between(0.01, 0.99), P});
        // Each position and the double just below it are checked, one on each side of any step.
        places << pointLoads.back().position << std::nextafter(pointLoads.back().position, 0.0);
    }
    for (int i = 0; i < trapezoids; ++i) {
        // Kind 0 spans the whole member. Kind 1 spans only 2⁻¹⁶ to 1e-3 of it. Kinds 2 and 3 end
        // at least 0.01 past t1. Since t1 < 0.9, every t2 stays at or below 1.
        const int kind = i % 4;
        const double t1 = kind == 0 ? 0.0 : between(0.0, 0.9);
        const double t2 = kind == 0 ? 1.0 : kind == 1 ? t1 + between(0x1p-16, 1e-3) : between(t1 + 0.01, 1.0);
        Vector3 w1, w2;
        for (int k = 0; k < 3; ++k) {
            w1[k] = between(-8e3, 8e3);
            w2[k] = between(-8e3, 8e3);
        }
        trapezoidLoads.push_back(trapezoid(t1, t2, w1, w2));
        // Each trapezoid adds both of its ends, the double just below each end, and its midpoint.
        places << t1 << t2 << std::nextafter(t1, 0.0) << std::nextafter(t2, 0.0) << (t1 + t2) / 2;
    }
    // generateDouble returns values in [0, 1), so these never hit the end at 1.
    for (int i = 0; i < 500; ++i)
        places << random.generateDouble();

    // These pointers point into the vectors' storage, so the vectors must not change while sums is
    // in use; nothing below changes them.
    QVector<const AnalysisPointLoad*> pointers;
    for (const AnalysisPointLoad& p : pointLoads)
        pointers << &p;
    QVector<const AnalysisTrapezoidLoad*> spans;
    for (const AnalysisTrapezoidLoad& q : trapezoidLoads)
        spans << &q;
    const MemberLoadSums sums(L, E, Iz, Iy, pointers, spans);

    // Each load's largest deflection and force along the member, summed.
    double deflectionScale = 0.0, forceScale[6] = {};
    // each runs a generic visitor over every point load and then every trapezoid, so one body
    // serves both types.
    const auto each = [&](const auto& visit) {
        for (const AnalysisPointLoad& p : pointLoads)
            visit(p);
        for (const AnalysisTrapezoidLoad& q : trapezoidLoads)
            visit(q);
    };
    // For each load, 201 samples give its largest |y| or |z| deflection and its largest value of
    // each force entry. Summed per component, these set the scale that rounding across hundreds of
    // loads is judged against.
    each([&](const auto& load) {
        double d = 0.0, f[6] = {};
        for (int i = 0; i <= 200; ++i) {
            Vector3 v;
            Vector6 g = Vector6::zeroed();
            load.accumulateDeflectionAtPoint(L, E, Iz, Iy, i / 200.0, &v);
            load.accumulateForceAtPoint(L, i / 200.0, &g);
            d = std::max({d, std::fabs(v[1]), std::fabs(v[2])});
            for (int k = 0; k < 6; ++k)
                f[k] = std::max(f[k], std::fabs(g[k]));
        }
        deflectionScale += d;
        for (int k = 0; k < 6; ++k)
            forceScale[k] += f[k];
    });
    // At every place, each load adds its contribution into one and oneForce, and the result is
    // compared with what sums gives at the same place.
    for (double t : qAsConst(places)) {
        Vector3 one, summed;
        Vector6 oneForce = Vector6::zeroed(), summedForce = Vector6::zeroed();
        each([&](const auto& load) {
            load.accumulateDeflectionAtPoint(L, E, Iz, Iy, t, &one);
            load.accumulateForceAtPoint(L, t, &oneForce);
        });
        sums.accumulateDeflection(t, &summed);
        sums.accumulateForce(t, &summedForce);
        for (int k = 1; k < 3; ++k)
            QVERIFY2(std::fabs(summed[k] - one[k]) <= 1e-11 * deflectionScale,
                     qPrintable(QStringLiteral("deflection %1 at %2: %3, load by load %4")
                                    .arg(k).arg(t, 0, 'g', 17).arg(summed[k], 0, 'g', 17).arg(one[k], 0, 'g', 17)));
        for (int k = 0; k < 6; ++k)
            QVERIFY2(std::fabs(summedForce[k] - oneForce[k]) <= 1e-11 * forceScale[k],
                     qPrintable(QStringLiteral("force %1 at %2: %3, load by load %4")
                                    .arg(k).arg(t, 0, 'g', 17).arg(summedForce[k], 0, 'g', 17)
                                    .arg(oneForce[k], 0, 'g', 17)));
        // Only the initial places and trapezoid ends give exactly 0.0 or 1.0. There both summed
        // deflections must be nil within 1e-12 of the scale.
        if (t == 0.0 || t == 1.0)
            QVERIFY(std::fabs(summed[1]) <= 1e-12 * deflectionScale && std::fabs(summed[2]) <= 1e-12 * deflectionScale);
    }
}

VARO_APPLESS_TEST_MAIN(TestMemberLoads)
#include "tst_memberloads.moc"
