#include "MemberDeformation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace MemberDeformation {

namespace {

// Units of rounding: double's, and the extended type's.
constexpr double unit = DBL_EPSILON / 2.0;
constexpr double extendedUnit = LDBL_EPSILON / 2.0;

template <class T>
void turn(const Matrix3x3& r, const T* v, T* local)
{
    for (int i = 0; i < 3; ++i)
        local[i] = T(r[i][0]) * v[0] + T(r[i][1]) * v[1] + T(r[i][2]) * v[2];
}

// The deformation d of a piece from its ends' movements a and b.
template <class T>
void deform(const Matrix3x3& axes, double L, bool beam, const T* a, const T* b, T* d)
{
    T du[3], dr[3], local[3], ra[3], rb[3];
    for (int k = 0; k < 3; ++k) {
        du[k] = b[k] - a[k];
        dr[k] = b[3 + k] - a[3 + k];
    }
    std::fill(d, d + 12, T(0));
    turn(axes, du, local);
    if (!beam) {
        // Springs join like freedoms at one point: their stretch is all.
        turn(axes, dr, ra);
        for (int k = 0; k < 3; ++k) {
            d[6 + k] = local[k];
            d[9 + k] = ra[k];
        }
        return;
    }
    // Less the movement of end a and the turn of the chord: the axial
    // stretch, the twist, and each end's turn from the chord in either plane.
    turn(axes, a + 3, ra);
    turn(axes, b + 3, rb);
    const T chordZ = local[1] / L, chordY = -local[2] / L;
    d[6] = local[0];
    d[9] = rb[0] - ra[0];
    d[4] = ra[1] - chordY;
    d[5] = ra[2] - chordZ;
    d[10] = rb[1] - chordY;
    d[11] = rb[2] - chordZ;
}

double sizeOf(const Extended* v)
{
    return double(std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]));
}

} // namespace

void endMovements(const int rows[12], int free, const double* x, const double* c, EndMovement a, EndMovement b)
{
    for (int k = 0; k < 12; ++k) {
        const int row = rows[k];
        (k < 6 ? a[k] : b[k - 6]) = row < free ? Extended(x[row]) + (c ? Extended(c[row]) : 0.0L) : 0.0L;
    }
}

Deformation deformationOf(const Matrix3x3& axes, double L, bool beam, const EndMovement a, const EndMovement b)
{
    Deformation out;
    deform(axes, L, beam, a, b, out.d);
    Extended du[3], dr[3];
    for (int k = 0; k < 3; ++k) {
        du[k] = b[k] - a[k];
        dr[k] = b[3 + k] - a[3 + k];
    }
    for (double& s : out.size)
        s = 0.0;
    // The ends' movements, x + c, are held to extended rounding of their
    // size, which their differences keep.
    const double held = extendedUnit / unit;
    const double moved = sizeOf(du) + held * (sizeOf(a) + sizeOf(b));
    const double turned = sizeOf(dr) + held * (sizeOf(a + 3) + sizeOf(b + 3));
    for (int k = 6; k < (beam ? 7 : 9); ++k)
        out.size[k] = moved;
    for (int k = 9; k < (beam ? 10 : 12); ++k)
        out.size[k] = turned;
    if (beam) {
        const double chord = moved / L;
        out.size[4] = out.size[5] = sizeOf(a + 3) + chord;
        out.size[10] = out.size[11] = sizeOf(b + 3) + chord;
    }
    return out;
}

void errorDeformationOf(const Matrix3x3& axes, double L, bool beam, const double a[6], const double b[6],
                        double d[12])
{
    deform(axes, L, beam, a, b, d);
}

Stiffness::Stiffness(const Matrix12x12& k)
{
    for (int r = 0; r < 12; ++r) {
        count[r] = 0;
        for (int c = 0; c < 12; ++c)
            if (k[r][c] != 0.0) {
                column[r][count[r]] = c;
                value[r][count[r]++] = k[r][c];
            }
    }
}

void forcesOf(const Stiffness& k, const Deformation& d, Extended f[12])
{
    for (int r = 0; r < 12; ++r) {
        Extended sum = 0.0L;
        for (int j = 0; j < k.count[r]; ++j)
            sum += Extended(k.value[r][j]) * d.d[k.column[r][j]];
        f[r] = sum;
    }
}

// The axes as doubles: x = (b − a)/L within 4 roundings (the difference,
// the sum of squares and its root counting 2, the quotient); z = x × v
// normalised within x's 4, v's own 1 as data, 2 of the products and their
// difference and 3 of normalising, 10 in all; y = z × x normalised within
// z's 10, x's 4 and 5 more, 19. For a reference v well away from x.
constexpr double axialTurn = 4.0 * unit, bendingTurn = 19.0 * unit;
// Each d_c formed in extended arithmetic from x + c (1 rounding), an end's
// difference (1), turned by the axes (3) and less the chord's turn (2): 6 of
// its size; each f_r summing twelve products: 13 of Σ_c |k_rc|·|d_c|.
constexpr double formedRoundings = 6.0, summedRoundings = 13.0;

void errorForcesOf(const Stiffness& k, int count, const double (*d)[12], double* const* f)
{
    for (int r = 0; r < 12; ++r)
        for (int v = 0; v < count; ++v) {
            double sum = 0.0;
            for (int j = 0; j < k.count[r]; ++j)
                sum += k.value[r][j] * d[v][k.column[r][j]];
            f[v][r] = sum;
        }
}

void arithmeticRounding(const Stiffness& k, const Deformation& d, double rounding[12])
{
    // The stretch and the twist (d_6, d_9) turn by the member's x alone; the
    // bending ones by y and z.
    for (int r = 0; r < 12; ++r) {
        double formed = 0.0, summed = 0.0;
        for (int j = 0; j < k.count[r]; ++j) {
            const int c = k.column[r][j];
            const double kc = std::fabs(k.value[r][j]);
            const double turn = c == 6 || c == 9 ? axialTurn : bendingTurn;
            formed += kc * d.size[c] * (turn + formedRoundings * extendedUnit);
            summed += kc * double(std::fabs(d.d[c]));
        }
        rounding[r] = formed + summedRoundings * extendedUnit * summed;
    }
}

void termSizes(const Stiffness& k, const Deformation& d, double sizes[12])
{
    for (int r = 0; r < 12; ++r) {
        double sum = 0.0;
        for (int j = 0; j < k.count[r]; ++j) {
            const int c = k.column[r][j];
            sum += std::fabs(k.value[r][j]) * (double(std::fabs(d.d[c])) + d.size[c]);
        }
        sizes[r] = sum;
    }
}

double axesTurn(const Vector3& a, const Vector3& b, double L)
{
    // Each end within u·|X| as data, and the axes' own arithmetic from
    // them, y's the most.
    return unit * (a.length() + b.length()) / L + bendingTurn;
}

double axesArithmeticTurn()
{
    return bendingTurn;
}

namespace {

template <class T>
void cross(const T* a, const T* b, T* c)
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

AxesChange axesChangeOf(const Matrix3x3& axes, double L, const Vector3& roll, const double da[3],
                        const double db[3])
{
    // δx = (δΔ − x·(x·δΔ))/L, the chord's turn; ω = x × δx turns x onto it,
    // and the axes roll about x by α = roll·δx.
    AxesChange change;
    Extended x[3], moved[3], dx[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = axes[0][i];
        moved[i] = Extended(db[i]) - Extended(da[i]);
    }
    const Extended along = x[0] * moved[0] + x[1] * moved[1] + x[2] * moved[2];
    for (int i = 0; i < 3; ++i)
        dx[i] = (moved[i] - x[i] * along) / L;
    change.stretch = along / L;
    cross(x, dx, change.w);
    const Extended alpha = Extended(roll[0]) * dx[0] + Extended(roll[1]) * dx[1] + Extended(roll[2]) * dx[2];
    for (int i = 0; i < 3; ++i)
        change.w[i] += alpha * x[i];
    return change;
}

namespace {

// Whether local freedom c of a piece is a translation across it, whose
// stiffnesses carry a power of the length more: k_rc goes as L^−(1 + t_r + t_c).
constexpr bool across(int c)
{
    return c % 6 == 1 || c % 6 == 2;
}

} // namespace

void changedForcesOf(const Stiffness& k, const Matrix3x3& axes, double L, bool beam, const EndMovement a,
                     const EndMovement b, const Deformation& d, const Extended f[12], const AxesChange& change,
                     double local[12], double* global)
{
    // Turned axes read each end's triple v as R·(v + v × ω): the same
    // deformation of the crossed triples.
    Extended ta[6], tb[6], dd[12];
    for (int q = 0; q < 6; q += 3) {
        cross(a + q, change.w, ta + q);
        cross(b + q, change.w, tb + q);
    }
    deform(axes, L, beam, ta, tb, dd);
    if (beam) {
        // The chord's turn, the ends' movement across over L, falls as L grows.
        Extended du[3], across3[3];
        for (int i = 0; i < 3; ++i)
            du[i] = b[i] - a[i];
        turn(axes, du, across3);
        const Extended chordZ = across3[1] / L, chordY = -across3[2] / L;
        dd[4] += change.stretch * chordY;
        dd[10] += change.stretch * chordY;
        dd[5] += change.stretch * chordZ;
        dd[11] += change.stretch * chordZ;
    }
    Extended df[12];
    for (int r = 0; r < 12; ++r) {
        Extended sum = 0.0L;
        for (int j = 0; j < k.count[r]; ++j) {
            const int c = k.column[r][j];
            const int powers = 1 + across(r) + across(c);
            sum += Extended(k.value[r][j]) * (dd[c] - change.stretch * powers * d.d[c]);
        }
        df[r] = sum;
        local[r] = double(sum);
    }
    if (!global)
        return;
    Extended g[12], turned[12];
    toGlobal(axes, f, g);
    toGlobal(axes, df, turned);
    for (int q = 0; q < 12; q += 3) {
        Extended wg[3];
        cross(change.w, g + q, wg);
        for (int i = 0; i < 3; ++i)
            global[q + i] = double(wg[i] + turned[q + i]);
    }
}

void toGlobal(const Matrix3x3& axes, const Extended local[12], Extended global[12])
{
    for (int q = 0; q < 12; q += 3)
        for (int j = 0; j < 3; ++j)
            global[q + j] = Extended(axes[0][j]) * local[q] + Extended(axes[1][j]) * local[q + 1]
                            + Extended(axes[2][j]) * local[q + 2];
}

} // namespace MemberDeformation
