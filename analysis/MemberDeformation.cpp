#include "MemberDeformation.h"

#include <cfloat>
#include <cmath>

namespace MemberDeformation {

namespace {

// Units of rounding: double's, and the extended type's.
constexpr double unit = DBL_EPSILON / 2.0;
constexpr double extendedUnit = LDBL_EPSILON / 2.0;

void turn(const Matrix3x3& r, const Extended* v, Extended* local)
{
    for (int i = 0; i < 3; ++i)
        local[i] = Extended(r[i][0]) * v[0] + Extended(r[i][1]) * v[1] + Extended(r[i][2]) * v[2];
}

double sizeOf(const Extended* v)
{
    return double(std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]));
}

} // namespace

void endMovement(const int* rows, int free, const double* x, const double* c, EndMovement m)
{
    for (int k = 0; k < 6; ++k) {
        const int row = rows[k];
        m[k] = row < free ? Extended(x[row]) + (c ? Extended(c[row]) : 0.0L) : 0.0L;
    }
}

Deformation deformationOf(const Matrix3x3& axes, double L, bool beam, const EndMovement a, const EndMovement b)
{
    Deformation out;
    Extended du[3], dr[3], local[3], ra[3], rb[3];
    for (int k = 0; k < 3; ++k) {
        du[k] = b[k] - a[k];
        dr[k] = b[3 + k] - a[3 + k];
    }
    for (double& s : out.size)
        s = 0.0;
    for (Extended& d : out.d)
        d = 0.0L;
    turn(axes, du, local);
    // The ends' movements, x + c, are held to extended rounding of their
    // size, which their differences keep.
    const double held = extendedUnit / unit;
    const double moved = sizeOf(du) + held * (sizeOf(a) + sizeOf(b));
    const double turned = sizeOf(dr) + held * (sizeOf(a + 3) + sizeOf(b + 3));
    if (!beam) {
        // Springs join like freedoms at one point: their stretch is all.
        turn(axes, dr, ra);
        for (int k = 0; k < 3; ++k) {
            out.d[6 + k] = local[k];
            out.d[9 + k] = ra[k];
            out.size[6 + k] = moved;
            out.size[9 + k] = turned;
        }
        return out;
    }
    // Less the movement of end a and the turn of the chord: the axial
    // stretch, the twist, and each end's turn from the chord in either plane.
    turn(axes, a + 3, ra);
    turn(axes, b + 3, rb);
    const Extended chordZ = local[1] / L, chordY = -local[2] / L;
    out.d[6] = local[0];
    out.d[9] = rb[0] - ra[0];
    out.d[4] = ra[1] - chordY;
    out.d[5] = ra[2] - chordZ;
    out.d[10] = rb[1] - chordY;
    out.d[11] = rb[2] - chordZ;
    out.size[6] = moved;
    out.size[9] = turned;
    const double chord = moved / L;
    out.size[4] = out.size[5] = sizeOf(a + 3) + chord;
    out.size[10] = out.size[11] = sizeOf(b + 3) + chord;
    return out;
}

void forcesOf(const Matrix12x12& k, const Deformation& d, Extended f[12])
{
    for (int r = 0; r < 12; ++r) {
        Extended sum = 0.0L;
        for (int c = 0; c < 12; ++c)
            sum += Extended(k[r][c]) * d.d[c];
        f[r] = sum;
    }
}

void arithmeticRounding(const Matrix12x12& k, const Deformation& d, double rounding[12])
{
    // Each d_c: its axes rounded to double and a few operations after; the
    // sum of twelve products: twelve extended roundings and one to double.
    for (int r = 0; r < 12; ++r) {
        double formed = 0.0, summed = 0.0;
        for (int c = 0; c < 12; ++c) {
            const double kc = std::fabs(k[r][c]);
            formed += kc * d.size[c];
            summed += kc * double(std::fabs(d.d[c]));
        }
        rounding[r] = 4.0 * unit * formed + 16.0 * extendedUnit * summed;
    }
}

void termSizes(const Matrix12x12& k, const Deformation& d, double sizes[12])
{
    for (int r = 0; r < 12; ++r) {
        double sum = 0.0;
        for (int c = 0; c < 12; ++c)
            sum += std::fabs(k[r][c]) * (double(std::fabs(d.d[c])) + d.size[c]);
        sizes[r] = sum;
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
