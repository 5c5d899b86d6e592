// The substitutions with the elimination's factors, compiled with the
// elimination kernel for each instruction set: included by
// EliminationKernelBody.h, whose W, MR, Vec, load, store, smaller and larger
// it uses, and under the same rule (no inline function or template of
// external linkage).
//
// One lane (a single vector) runs along the columns, W of them to a
// register. More lanes run across the registers, so that each factor loaded
// serves them all: a tile of MR rows by up to two registers of lanes.

// Rows per sub-block of a block's own triangle: the entries between its own
// rows are taken one at a time, the rest by tiles.
constexpr int SB = 16;
// Registers of columns per tile of the single lane's forward step.
constexpr int TV = 4;
constexpr int TC = TV * W;
// Columns of the grouped products per pass over the groups of lanes, so
// that the factors a row tile reads stay in the cache for every group.
constexpr int productColumns = 256;

// The pivot rows a forward tile reads lie a half band apart, each on a page
// of its own, where the processor's own prefetching does not follow them:
// the next tile's part of each row is asked for while this one is summed,
// into the second level cache, where a whole tile's rows stay.
constexpr int prefetchLevel = 2;
// Doubles per cache line.
constexpr int lineDoubles = 8;

typedef long long Mask __attribute__((vector_size(8 * W)));

// U[r][r] and the rest of row r after it.
inline const double* rowOf(const SubstitutionBlock& s, int r)
{
    return s.a + size_t(r) * s.h;
}

inline double* lanesOf(const SubstitutionBlock& s, int r)
{
    return s.x + size_t(r) * size_t(s.lanes);
}

// Lanes i + first < n.
inline Mask lanesBelow(int first, int n)
{
    Mask m = {};
    for (int i = 0; i < W; ++i)
        m[i] = i + first < n ? -1 : 0;
    return m;
}

// The lanes summed in halves, the same order every time.
inline double laneSum(Vec v)
{
    double t[W];
    store(t, v);
    for (int w = W / 2; w >= 1; w /= 2)
        for (int i = 0; i < w; ++i)
            t[i] += t[i + w];
    return t[0];
}

// The first of pivots k..kt−1 whose envelope reaches column c, or kt.
inline int firstReaching(const SubstitutionBlock& s, int k, int kt, int c)
{
    while (k < kt && s.last[k] < c)
        ++k;
    return k;
}

// Columns c0..c1−1 a tile of the given width at a time: tile(c, n, ks, kw)
// for the n columns from c, pivots ks..kt−1 reaching its first column and
// kw..kt−1 its last.
template <class Tile>
inline void forwardTileByTile(const SubstitutionBlock& s, int kf, int kt, int c0, int c1, int width, Tile tile)
{
    int ks = kf, kw = kf;
    for (int c = c0; c < c1; c += width) {
        const int n = smaller(width, c1 - c);
        ks = firstReaching(s, ks, kt, c);
        kw = firstReaching(s, larger(ks, kw), kt, c + n - 1);
        tile(c, n, ks, kw);
    }
}

// One lane, pivots k0..kt−1 each reaching column c + NV·W − 1 or further:
// acc[v] += f_k · U[k][c + v·W ..], the next tile's part of each row asked
// for ahead.
template <int NV>
inline void forwardPivotsSingle(const SubstitutionBlock& s, int k0, int kt, int c, Vec* acc)
{
    for (int k = k0; k < kt; ++k) {
        const double* u = rowOf(s, k) + (c - k);
        const double f = s.factors[k - s.k0];
        for (int line = lineDoubles - 1; line < TC; line += lineDoubles)
            __builtin_prefetch(u + TC + line, 0, prefetchLevel);
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
            acc[v] += f * load(u + v * W);
    }
}

// One lane: x[c] += Σ U[k][c]·f_k over pivots kf..kt−1 whose envelope
// reaches c, in their order, for columns c0..c1−1 (all below kt). A tile
// of fewer columns reads whole registers as far as the pivot rows reach;
// a pivot row whose envelope ends inside them is read through a copy
// padded with zeros, and adds to the columns it reaches only.
void forwardTilesSingle(const SubstitutionBlock& s, int kf, int kt, int c0, int c1)
{
    static_assert(TV == 4, "a case for each register count");
    forwardTileByTile(s, kf, kt, c0, c1, TC, [&s, kt](int c, int n, int ks, int kw) {
        const int nv = (n + W - 1) / W;
        const int kr = firstReaching(s, kw, kt, c + nv * W - 1);
        Vec acc[TV] = {};
        for (int k = ks; k < kr; ++k) {
            const int m = smaller(n, s.last[k] - c + 1);
            const double* u = rowOf(s, k) + (c - k);
            double padded[TC];
            for (int i = 0; i < TC; ++i)
                padded[i] = i < m ? u[i] : 0.0;
            const double f = s.factors[k - s.k0];
            for (int v = 0; v < TV; ++v) {
                const Vec t = acc[v] + f * load(padded + v * W);
                acc[v] = lanesBelow(v * W, m) ? t : acc[v];
            }
        }
        if (nv == 4)
            forwardPivotsSingle<4>(s, kr, kt, c, acc);
        else if (nv == 3)
            forwardPivotsSingle<3>(s, kr, kt, c, acc);
        else if (nv == 2)
            forwardPivotsSingle<2>(s, kr, kt, c, acc);
        else
            forwardPivotsSingle<1>(s, kr, kt, c, acc);
        if (n == TC) {
            for (int v = 0; v < TV; ++v)
                store(s.x + c + v * W, load(s.x + c + v * W) + acc[v]);
            return;
        }
        double sums[TC];
        for (int v = 0; v < TV; ++v)
            store(sums + v * W, acc[v]);
        for (int i = 0; i < n; ++i)
            s.x[c + i] += sums[i];
    });
}

// The same for lanes g.. of GV registers: a tile of MR columns (rows of x),
// each factor U[k][c] taken for every lane at once. Loops over the tile's
// rows run whole, the rows past its end skipped, so that the tile stays in
// registers.
template <int GV>
inline void forwardTileGrouped(const SubstitutionBlock& s, int ks, int kw, int kt, int c, int n, int g)
{
    Vec acc[MR][GV];
#pragma GCC unroll 8
    for (int i = 0; i < MR; ++i)
        for (int v = 0; v < GV; ++v)
            acc[i][v] = Vec{};
    const size_t lanes = size_t(s.lanes);
    const auto factorsOf = [&](int k, Vec (&f)[GV]) {
        for (int v = 0; v < GV; ++v)
            f[v] = load(s.factors + size_t(k - s.k0) * lanes + g + v * W);
    };
    const auto partial = [&](int k, int m) {
        const double* u = rowOf(s, k) + (c - k);
        Vec f[GV];
        factorsOf(k, f);
#pragma GCC unroll 8
        for (int i = 0; i < MR; ++i)
            if (i < m)
                for (int v = 0; v < GV; ++v)
                    acc[i][v] += u[i] * f[v];
    };
    for (int k = ks; k < kw; ++k)
        partial(k, s.last[k] - c + 1);
    if (n == MR) {
        for (int k = kw; k < kt; ++k) {
            const double* u = rowOf(s, k) + (c - k);
            __builtin_prefetch(u + 2 * MR - 1, 0, prefetchLevel);
            Vec f[GV];
            factorsOf(k, f);
#pragma GCC unroll 8
            for (int i = 0; i < MR; ++i)
                for (int v = 0; v < GV; ++v)
                    acc[i][v] += u[i] * f[v];
        }
    } else {
        for (int k = kw; k < kt; ++k)
            partial(k, n);
    }
#pragma GCC unroll 8
    for (int i = 0; i < MR; ++i)
        if (i < n)
            for (int v = 0; v < GV; ++v) {
                double* y = lanesOf(s, c + i) + g + v * W;
                store(y, load(y) + acc[i][v]);
            }
}

void forwardTilesGrouped(const SubstitutionBlock& s, int kf, int kt, int c0, int c1)
{
    forwardTileByTile(s, kf, kt, c0, c1, MR, [&s, kt](int c, int n, int ks, int kw) {
        for (int g = 0; g < s.lanes; g += 2 * W) {
            if (s.lanes - g >= 2 * W)
                forwardTileGrouped<2>(s, ks, kw, kt, c, n, g);
            else
                forwardTileGrouped<1>(s, ks, kw, kt, c, n, g);
        }
    });
}

inline void forwardTiles(const SubstitutionBlock& s, int kf, int kt, int c0, int c1)
{
    if (s.lanes == 1)
        forwardTilesSingle(s, kf, kt, c0, c1);
    else
        forwardTilesGrouped(s, kf, kt, c0, c1);
}

// The factors of rows q0..q1−1 (those within the block) that a part of
// the block's own triangle reads, as far as column end − 1, and the rows of
// x, asked for ahead: each row's start lies on a page of its own, and a
// block taken one row after another would wait for each.
inline void prefetchTriangle(const SubstitutionBlock& s, int q0, int q1, int end)
{
    for (int r = larger(q0, s.k0); r < smaller(q1, s.k1); ++r) {
        const double* u = rowOf(s, r);
        for (int c = 0; c < end - r; c += lineDoubles)
            __builtin_prefetch(u + c, 0, prefetchLevel);
        const double* y = lanesOf(s, r);
        for (int l = 0; l < s.lanes; l += lineDoubles)
            __builtin_prefetch(y + l, 1, 3);
    }
}

// Lanes g.. of GV registers of rows q0..q0+rows−1 (rows <= MR), held in
// registers while the sub-block's own pivots are taken in turn, each
// factor kept; false when every factor is zero.
template <int GV>
inline bool forwardSubBlockGrouped(const SubstitutionBlock& s, int q0, int rows, int g)
{
    Vec y[MR][GV] = {};
    for (int i = 0; i < rows; ++i)
        for (int v = 0; v < GV; ++v)
            y[i][v] = load(lanesOf(s, q0 + i) + g + v * W);
    bool any = false;
#pragma GCC unroll 8
    for (int i = 0; i < MR; ++i) {
        if (i >= rows)
            break;
        const int k = q0 + i;
        const double* u = rowOf(s, k);
        const int reach = s.last[k] - k;
        Vec f[GV];
        for (int v = 0; v < GV; ++v) {
            f[v] = -y[i][v] / u[0];
            store(s.factors + size_t(k - s.k0) * size_t(s.lanes) + g + v * W, f[v]);
            for (int t = 0; t < W; ++t)
                any = any || f[v][t] != 0.0;
        }
#pragma GCC unroll 8
        for (int j = i + 1; j < MR; ++j)
            if (j < rows && j - i <= reach)
                for (int v = 0; v < GV; ++v)
                    y[j][v] += u[j - i] * f[v];
    }
    for (int i = 0; i < rows; ++i)
        for (int v = 0; v < GV; ++v)
            store(lanesOf(s, q0 + i) + g + v * W, y[i][v]);
    return any;
}

// Pivots p0..p1−1 of the block: first their rows take the block's pivots
// before them by tiles, then they are taken in turn, a sub-block at a
// time: its own triangle, then the rows below it up to p1 by tiles. More
// lanes take sub-blocks of a register tile's rows, held in registers.
bool forwardBlock(const SubstitutionBlock& s, int p0, int p1)
{
    const int sb = s.lanes == 1 ? SB : MR;
    bool any = false;
    prefetchTriangle(s, p0, p0 + sb, p1);
    forwardTiles(s, s.k0, p0, p0, p1);
    for (int q0 = p0; q0 < p1; q0 += sb) {
        const int q1 = smaller(p1, q0 + sb);
        prefetchTriangle(s, q1, q1 + sb, p1);
        if (s.lanes == 1) {
            for (int k = q0; k < q1; ++k) {
                const double* u = rowOf(s, k);
                const double f = -s.x[k] / u[0];
                s.factors[k - s.k0] = f;
                any = any || f != 0.0;
                for (int c = k + 1; c <= smaller(s.last[k], q1 - 1); ++c)
                    s.x[c] += u[c - k] * f;
            }
        } else {
            for (int g = 0; g < s.lanes; g += 2 * W)
                any = (s.lanes - g >= 2 * W ? forwardSubBlockGrouped<2>(s, q0, q1 - q0, g)
                                            : forwardSubBlockGrouped<1>(s, q0, q1 - q0, g))
                      || any;
        }
        forwardTiles(s, q0, q1, q1, p1);
    }
    return any;
}

void forwardBelow(const SubstitutionBlock& s, int c0, int c1)
{
    forwardTiles(s, s.k0, s.k1, c0, c1);
}

// Where each row of a tile ends, one past its last column before c1; the
// furthest of them, at least c0.
inline int rowEnds(const SubstitutionBlock& s, int r, int rows, int c0, int c1, int (&end)[MR])
{
    int furthest = c0;
    for (int i = 0; i < rows; ++i) {
        end[i] = smaller(c1, s.last[r + i] + 1);
        furthest = larger(furthest, end[i]);
    }
    return furthest;
}

// One lane: sums[r] += Σ U[r][c]·x[c] over columns c0..c1−1 as far as row
// r's envelope, W columns to a register, each row's lanes summed at the
// end. Columns past a row's envelope are read through copies padded with
// zeros and add nothing.
void backProductsSingle(const SubstitutionBlock& s, int r0, int r1, int c0, int c1)
{
    for (int r = r0; r < r1; r += MR) {
        const int rows = smaller(MR, r1 - r);
        int end[MR];
        const int furthest = rowEnds(s, r, rows, c0, c1, end);
        Vec acc[MR] = {};
        int c = c0;
        if (rows == MR) {
            int common = end[0];
            for (int i = 1; i < MR; ++i)
                common = smaller(common, end[i]);
            for (; c + W <= common; c += W) {
                const Vec xv = load(s.x + c);
#pragma GCC unroll 8
                for (int i = 0; i < MR; ++i)
                    acc[i] += load(rowOf(s, r + i) + (c - r - i)) * xv;
            }
        }
        for (; c < furthest; c += W) {
            double xs[W];
            for (int j = 0; j < W; ++j)
                xs[j] = c + j < furthest ? s.x[c + j] : 0.0;
            const Vec xv = load(xs);
            for (int i = 0; i < rows; ++i) {
                const int m = end[i] - c;
                if (m <= 0)
                    continue;
                const double* u = rowOf(s, r + i) + (c - r - i);
                double us[W];
                for (int j = 0; j < W; ++j)
                    us[j] = j < m ? u[j] : 0.0;
                const Vec t = acc[i] + load(us) * xv;
                acc[i] = lanesBelow(0, m) ? t : acc[i];
            }
        }
        for (int i = 0; i < rows; ++i)
            s.sums[r + i - s.k0] += laneSum(acc[i]);
    }
}

// The same for lanes g.. of GV registers and rows r..r+rows−1, over columns
// c0..c1−1: each factor U[r][c] taken for every lane at once.
template <int GV>
inline void backTileGrouped(const SubstitutionBlock& s, int r, int rows, const int* end, int c0, int c1, int g)
{
    Vec acc[MR][GV];
#pragma GCC unroll 8
    for (int i = 0; i < MR; ++i)
        for (int v = 0; v < GV; ++v)
            acc[i][v] = Vec{};
    int common = c1, furthest = c0;
    for (int i = 0; i < rows; ++i) {
        common = smaller(common, end[i]);
        furthest = larger(furthest, smaller(c1, end[i]));
    }
    int c = c0;
    const auto xOf = [&](int col, Vec (&xv)[GV]) {
        for (int v = 0; v < GV; ++v)
            xv[v] = load(lanesOf(s, col) + g + v * W);
    };
    if (rows == MR) {
        for (; c < common; ++c) {
            Vec xv[GV];
            xOf(c, xv);
#pragma GCC unroll 8
            for (int i = 0; i < MR; ++i) {
                const double u = rowOf(s, r + i)[c - r - i];
                for (int v = 0; v < GV; ++v)
                    acc[i][v] += u * xv[v];
            }
        }
    }
    for (; c < furthest; ++c) {
        Vec xv[GV];
        xOf(c, xv);
#pragma GCC unroll 8
        for (int i = 0; i < MR; ++i) {
            if (i >= rows || c >= end[i])
                continue;
            const double u = rowOf(s, r + i)[c - r - i];
            for (int v = 0; v < GV; ++v)
                acc[i][v] += u * xv[v];
        }
    }
#pragma GCC unroll 8
    for (int i = 0; i < MR; ++i)
        if (i < rows)
            for (int v = 0; v < GV; ++v) {
                double* y = s.sums + size_t(r + i - s.k0) * size_t(s.lanes) + g + v * W;
                store(y, load(y) + acc[i][v]);
            }
}

void backProductsGrouped(const SubstitutionBlock& s, int r0, int r1, int c0, int c1)
{
    for (int r = r0; r < r1; r += MR) {
        const int rows = smaller(MR, r1 - r);
        int end[MR];
        const int furthest = rowEnds(s, r, rows, c0, c1, end);
        for (int cc = c0; cc < furthest; cc += productColumns) {
            const int ce = smaller(furthest, cc + productColumns);
            for (int g = 0; g < s.lanes; g += 2 * W) {
                if (s.lanes - g >= 2 * W)
                    backTileGrouped<2>(s, r, rows, end, cc, ce, g);
                else
                    backTileGrouped<1>(s, r, rows, end, cc, ce, g);
            }
        }
    }
}

void backProducts(const SubstitutionBlock& s, int r0, int r1, int c0, int c1)
{
    if (s.lanes == 1)
        backProductsSingle(s, r0, r1, c0, c1);
    else
        backProductsGrouped(s, r0, r1, c0, c1);
}

// Lanes g.. of GV registers of rows q0..q0+rows−1 (rows <= MR), solved
// from the last with their values in registers; the first row whose value
// in a lane that holds a vector is not finite, or −1.
template <int GV>
inline int backSubBlockGrouped(const SubstitutionBlock& s, int q0, int rows, int g)
{
    Vec x[MR][GV] = {};
#pragma GCC unroll 8
    for (int i = MR - 1; i >= 0; --i) {
        if (i >= rows)
            continue;
        const int r = q0 + i;
        const double* u = rowOf(s, r);
        const int reach = s.last[r] - r;
        Vec near[GV] = {};
#pragma GCC unroll 8
        for (int j = i + 1; j < MR; ++j)
            if (j < rows && j - i <= reach)
                for (int v = 0; v < GV; ++v)
                    near[v] += u[j - i] * x[j][v];
        for (int v = 0; v < GV; ++v) {
            const int l = g + v * W;
            x[i][v] = (load(lanesOf(s, r) + l) - (load(s.sums + size_t(r - s.k0) * size_t(s.lanes) + l) + near[v])) / u[0];
            for (int t = 0; t < W && l + t < s.count; ++t)
                if (!__builtin_isfinite(x[i][v][t]))
                    return r;
        }
    }
    for (int i = 0; i < rows; ++i)
        for (int v = 0; v < GV; ++v)
            store(lanesOf(s, q0 + i) + g + v * W, x[i][v]);
    return -1;
}

// x[r] = (y[r] − (sums[r] + Σ U[r][c]·x[c] over the block's rows below r)) / U[r][r]
// for rows p0..p1−1 of the block, the rows below them solved, from the
// last, a sub-block at a time: first its products with the rows below it
// in the block, by tiles, then its own entries.
int backBlock(const SubstitutionBlock& s, int p0, int p1)
{
    const int sb = s.lanes == 1 ? SB : MR;
    prefetchTriangle(s, p1 - sb, p1, s.k1);
    for (int q1 = p1; q1 > p0;) {
        const int q0 = larger(p0, q1 - sb);
        prefetchTriangle(s, q0 - sb, q0, s.k1);
        backProducts(s, q0, q1, q1, s.k1);
        if (s.lanes == 1) {
            for (int r = q1 - 1; r >= q0; --r) {
                const double* u = rowOf(s, r);
                double near = 0.0;
                for (int c = r + 1; c <= smaller(s.last[r], q1 - 1); ++c)
                    near += u[c - r] * s.x[c];
                const double x = (s.x[r] - (s.sums[r - s.k0] + near)) / u[0];
                if (!__builtin_isfinite(x))
                    return r;
                s.x[r] = x;
            }
        } else {
            for (int g = 0; g < s.lanes; g += 2 * W) {
                const int row = s.lanes - g >= 2 * W ? backSubBlockGrouped<2>(s, q0, q1 - q0, g)
                                                     : backSubBlockGrouped<1>(s, q0, q1 - q0, g);
                if (row >= 0)
                    return row;
            }
        }
        q1 = q0;
    }
    return -1;
}
