#include "BandedSystem.h"

#include "AnalysisDisposal.h"
#include "AnalysisFootprint.h"
#include "AnalysisTolerances.h"
#include "WorkTeam.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>

#include <sys/mman.h>

namespace {

// The size of a huge page where the processor has them (x86-64, and ARM with
// 4 KiB pages): a band read row after row many times over misses the
// translation cache far less often, and is mapped by a fault per 2 MiB
// rather than per 4 KiB.
constexpr size_t hugePageBytes = size_t(2) << 20;

// The bytes of a block of n doubles: from a huge page up, only whole huge
// pages, aligned, can hold it.
size_t blockBytesFor(size_t n)
{
    const size_t bytes = std::max(n, size_t(1)) * sizeof(double);
    return bytes >= hugePageBytes ? (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes : bytes;
}

} // namespace

BandedSystem::Storage::Storage(const Storage& other)
{
    if (!other.block)
        return;
    allocate(other.used);
    used = other.used;
    std::copy_n(other.block, used, block);
}

BandedSystem::Storage::Storage(Storage&& other) noexcept
    : block(std::exchange(other.block, nullptr)), used(std::exchange(other.used, 0)),
      capacity(std::exchange(other.capacity, 0)), allocated(other.allocated)
{
}

BandedSystem::Storage& BandedSystem::Storage::operator=(Storage other) noexcept
{
    std::swap(block, other.block);
    std::swap(used, other.used);
    std::swap(capacity, other.capacity);
    std::swap(allocated, other.allocated);
    return *this;
}

BandedSystem::Storage::~Storage()
{
    free();
}

void BandedSystem::Storage::reserve(size_t n)
{
    if (n > capacity) {
        // The old block goes first, its pages a piece at a time as in
        // release(), so that the two never stand together.
        AnalysisDisposal::releasePages(block, capacity * sizeof(double));
        // Grown, half as much again: a system that grows a few equations at
        // a time fits many times before it outgrows the block, and one grown
        // an equation at a time is allocated a logarithmic number of times.
        // The first block is the size asked for.
        const bool growing = capacity > 0;
        free();
        try {
            allocate(growing ? n + n / 2 : n);
        } catch (const std::bad_alloc&) {
            if (!growing)
                throw;
            allocate(n);
        }
    }
    used = n;
}

bool BandedSystem::Storage::release()
{
    if (!AnalysisDisposal::releasePages(block, capacity * sizeof(double)))
        return false;
    free();
    return true;
}

void BandedSystem::Storage::allocate(size_t n)
{
    const size_t bytes = blockBytesFor(n);
    void* p = nullptr;
    if (bytes >= hugePageBytes) {
        p = std::aligned_alloc(hugePageBytes, bytes);
#ifdef MADV_HUGEPAGE
        if (p)
            madvise(p, bytes, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(bytes);
    }
    if (!p)
        throw std::bad_alloc();
    block = static_cast<double*>(p);
    capacity = bytes / sizeof(double);
    ++allocated;
}

void BandedSystem::Storage::free()
{
    std::free(block);
    block = nullptr;
    used = capacity = 0;
}

void BandedSystem::prepare(int F, int H)
{
    Q_ASSERT(F >= 0 && H >= 1);
    // Nothing stands should the band not fit.
    this->F = 0;
    band.reserve(size_t(std::max(1, F)) * size_t(H));
    this->F = F;
    this->H = H;
    lastColumn.resize(size_t(F));
    std::iota(lastColumn.begin(), lastColumn.end(), 0);
    multiplyAdds = 0.0;
}

void BandedSystem::reset(int F, int H)
{
    prepare(F, H);
    std::fill_n(band.data(), band.size(), 0.0);
}

void BandedSystem::reset(int F, int H, const std::vector<int>& reach)
{
    prepare(F, H);
    clear(reach);
}

// The elimination reads the rows of a block of pivots as far as the envelope
// of the block's last row, and up to a register tile further, and the
// substitutions read each row as far as its own envelope. The envelope is the
// running maximum of the rows' last assembled columns, which their reach
// bounds: each block's rows are zeroed that far, and the rest of the band,
// which nothing reads, is left as it is.
void BandedSystem::clear(const std::vector<int>& reach)
{
    Q_ASSERT(reach.size() == size_t(F));
    double* const a = band.data();
    int envelope = 0;
    for (int k0 = 0; k0 < F; k0 += blockRows) {
        const int k1 = std::min(F, k0 + blockRows);
        for (int r = k0; r < k1; ++r)
            envelope = std::max({envelope, r, reach[size_t(r)]});
        const int last = envelope + eliminationReadsPastBlock;
        for (int r = k0; r < k1; ++r)
            std::fill_n(a + size_t(r) * size_t(H), std::min(last, r + H - 1) - r + 1, 0.0);
    }
}

void BandedSystem::widenReach(std::vector<int>& reach, const int rows[12])
{
    const int n = int(reach.size());
    int last = -1;
    for (int i = 0; i < 12; ++i)
        if (rows[i] < n)
            last = std::max(last, rows[i]);
    for (int i = 0; i < 12; ++i)
        if (rows[i] < n)
            reach[size_t(rows[i])] = std::max(reach[size_t(rows[i])], last);
}

bool BandedSystem::release()
{
    if (!band.release())
        return false;
    F = 0;
    std::vector<int>().swap(lastColumn);
    return true;
}

void BandedSystem::assemble(const Matrix12x12& K, const int rows[12])
{
    for (int i = 0; i < 12; ++i) {
        const int r = rows[i];
        if (r >= F)
            continue;
        double* row = band.data() + size_t(r) * size_t(H);
        for (int j = 0; j < 12; ++j) {
            const int c = rows[j];
            if (c < r || c >= F)
                continue;
            Q_ASSERT(c - r < H);
            row[c - r] += K[i][j];
            if (K[i][j] != 0.0 && c > lastColumn[size_t(r)])
                lastColumn[size_t(r)] = c;
        }
    }
}

double BandedSystem::entry(int r, int c) const
{
    Q_ASSERT(r >= 0 && r < F && c >= r && c - r < H);
    return c > lastColumn[size_t(r)] ? 0.0 : band.data()[size_t(r) * size_t(H) + size_t(c - r)];
}

double BandedSystem::envelopeEntries() const
{
    double n = 0.0;
    for (int r = 0; r < F; ++r)
        n += lastColumn[size_t(r)] - r + 1;
    return n;
}

double BandedSystem::envelopeSum() const
{
    // Eight sums side by side, so that the adds keep up with the memory.
    constexpr int lanes = 8;
    WorkTeam team(WorkTeam::helpersFor(double(F) * H));
    const int ranges = std::max(1, std::min(F, 64));
    std::vector<double> partial(size_t(ranges) * lanes, 0.0);
    team.run(ranges, [&](int range) {
        double* sum = &partial[size_t(range) * lanes];
        for (int r = int(qint64(F) * range / ranges); r < int(qint64(F) * (range + 1) / ranges); ++r) {
            const double* row = band.data() + size_t(r) * size_t(H);
            const int n = lastColumn[size_t(r)] - r + 1;
            int j = 0;
            for (; j + lanes <= n; j += lanes)
                for (int k = 0; k < lanes; ++k)
                    sum[k] += row[j + k];
            for (; j < n; ++j)
                sum[j % lanes] += row[j];
        }
    });
    return std::accumulate(partial.begin(), partial.end(), 0.0);
}

BandedSystem::DiagonalFaults BandedSystem::diagonalFaults() const
{
    DiagonalFaults faults;
    for (int r = 0; r < F && (faults.pastRange < 0 || faults.vanishing < 0); ++r) {
        const double d = band.data()[size_t(r) * size_t(H)];
        if (!std::isfinite(d)) {
            if (faults.pastRange < 0)
                faults.pastRange = r;
        } else if (faults.vanishing < 0 && isNearZero(d)) {
            faults.vanishing = r;
        }
    }
    return faults;
}

namespace {

// The shares of the rows below a block: whole register tiles of every kernel
// (8 rows), so that no tile spans two shares.
constexpr int rowsPerRange = 16;
// Rows of x per share of a forward step, and rows of the factors per share
// of a back step, each the product of a row with up to a half band of x:
// whole register tiles of every kernel.
constexpr int solveRowsPerRange = 64;
constexpr int productRowsPerRange = 16;
// The elimination's steps follow one another without pause: between two, a
// helper waits only while this thread factorises a block of pivots, well
// under a millisecond on the widest bands met, and waking the helpers from
// sleep at every block cost the elimination of a 2,000-node frame a fifth of
// its time. They sleep only where the work stops for longer.
constexpr std::chrono::milliseconds eliminationPatience(5);
// Rows per block of the substitutions. While the helpers take the step of
// the block before, the calling thread takes the block's own triangle as
// each share of its rows comes free: the steps' hand-offs favour large
// blocks, the triangle on one thread (block²/2 factors against each of
// eight threads' block·H/8) small ones, and a block of an eighth of the
// half band, the nearest whole shares, held the two best apart on frames of
// every size. One share at least and four at most, so that a narrow band
// is not cut into steps that cost more to hand out than to do.
int solveBlockRowsFor(int H)
{
    return std::max(1, std::min(4, (H / 8 + solveRowsPerRange / 2) / solveRowsPerRange)) * solveRowsPerRange;
}

int rangesOf(int rows, int perRange = solveRowsPerRange)
{
    return (std::max(0, rows) + perRange - 1) / perRange;
}

// Doubles held beside n to align them to a cache line.
constexpr size_t alignmentDoubles = 8;

// Doubles aligned to a cache line, zeroed; in the storage given, else in
// their own.
class AlignedDoubles
{
public:
    explicit AlignedDoubles(size_t n, std::vector<double>* in = nullptr) : storage(in ? *in : own)
    {
        storage.assign(n + alignmentDoubles, 0.0);
        const size_t offset = (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64 / sizeof(double);
        first = storage.data() + offset;
    }
    AlignedDoubles(const AlignedDoubles&) = delete;
    double* data() const { return first; }

private:
    std::vector<double> own;
    std::vector<double>& storage;
    double* first;
};

// Lanes of a pass over the factors for m vectors, each row's lanes padded
// with zeros to whole registers of the given width.
int lanesFor(int m, int width)
{
    return m == 1 ? 1 : (m + width - 1) / width * width;
}

} // namespace

double BandedSystem::bandBytes(int F, int H)
{
    // The block, and each row's last column.
    return double(blockBytesFor(size_t(std::max(1, F)) * size_t(H))) + double(F) * sizeof(int)
           + 2.0 * AnalysisFootprint::perBlock;
}

double BandedSystem::heldBytes() const
{
    const std::lock_guard<std::mutex> kept(spare.mutex);
    return (double(band.size()) + double(spare.doubles.capacity())) * sizeof(double);
}

double BandedSystem::eliminationBytes(int F, int H)
{
    // Each row's scale, and the factors of two blocks of pivots.
    const double nb = std::min(blockRows, F);
    return (double(F) + nb * nb + 2.0 * nb * (double(H) + nb)) * sizeof(double) + 4.0 * AnalysisFootprint::perBlock;
}

double BandedSystem::solveBytes(int F, int H, int count, int width)
{
    // The vectors interleaved, and the sums of two blocks of rows.
    const int lanes = lanesFor(std::min(count, vectorsPerPass), width);
    const double interleaved = lanes > 1 ? double(F) * lanes + alignmentDoubles : 0.0;
    const double sums = 2.0 * (double(solveBlockRowsFor(H)) * lanes + alignmentDoubles);
    return (interleaved + sums) * sizeof(double) + 3.0 * AnalysisFootprint::perBlock;
}

BandedSystem::Outcome BandedSystem::eliminate(const Checkpoint& keepGoing)
{
    Outcome outcome;
    multiplyAdds = 0.0;
    lost = 1.0;
    if (F == 0)
        return outcome;

    // Fill-in stays inside the envelope: row k of U reaches no further than
    // the furthest assembled entry of the rows up to k. A row's scale, the
    // size of the rounding it can hold, is the largest of its assembled
    // diagonal and each pivot row's scale times the factor it was subtracted
    // with.
    std::vector<double> carried(static_cast<size_t>(F));
    double count = 0.0;
    for (int r = 0; r < F; ++r) {
        if (r > 0)
            lastColumn[size_t(r)] = std::max(lastColumn[size_t(r)], lastColumn[size_t(r - 1)]);
        carried[size_t(r)] = std::fabs(band.data()[size_t(r) * size_t(H)]);
        const double m = lastColumn[size_t(r)] - r;
        count += m * (m + 1.0) / 2.0;
    }

    const int nb = std::min(blockRows, F);
    std::vector<double> diagonalFactors(size_t(nb) * size_t(nb));
    std::vector<double> belowFactors[2];
    for (std::vector<double>& factors : belowFactors)
        factors.resize(size_t(nb) * size_t(H + nb));
    // Two blocks at a time: while the rows below block j − 1 take its pivots
    // on the helpers, this thread factorises block j, whose rows took them
    // first. Each row still takes the blocks in their order. Declared before
    // the team, which outlives no job.
    EliminationBlock blocks[2];
    bool belowPosted = false;

    // Work per row below the half band squared; threads only where it pays.
    WorkTeam team(WorkTeam::helpersFor(double(F) * H * H / 4.0), eliminationPatience);

    for (int j = 0, k0 = 0; k0 < F; ++j, k0 += nb) {
        EliminationBlock& step = blocks[j % 2];
        step.a = band.data();
        step.h = size_t(H);
        step.last = lastColumn.data();
        step.carried = carried.data();
        step.diagonalFactors = diagonalFactors.data();
        step.belowFactors = belowFactors[j % 2].data();
        step.k0 = k0;
        step.k1 = std::min(F, k0 + nb);
        step.lastColumn = lastColumn[size_t(step.k1 - 1)];
        if (belowPosted)
            team.waitForFirst((step.k1 - k0 + rowsPerRange - 1) / rowsPerRange);
        const int row = kernel->factorDiagonalBlock(step, pivotTolerance);
        if (row >= 0) {
            outcome.status = Singular;
            outcome.row = row;
            return outcome;
        }
        // The block's scales and pivots are final, and in the cache.
        for (int r = k0; r < step.k1; ++r)
            lost = std::max(lost, carried[size_t(r)] / std::fabs(band.data()[size_t(r) * size_t(H)]));
        // The block's rows right of its triangle, then, once the rows below
        // the block before are done, the rows below this one.
        kernel->solveBlockRows(step, step.k1, step.lastColumn + 1);
        if (belowPosted)
            team.wait();
        const int rows = std::min(F, step.lastColumn + 1) - step.k1;
        team.post((rows + rowsPerRange - 1) / rowsPerRange, [&step, rows, this](int i) {
            const int r0 = step.k1 + i * rowsPerRange;
            kernel->updateRowsBelow(step, r0, std::min(step.k1 + rows, r0 + rowsPerRange));
        });
        belowPosted = true;
        if (keepGoing && !keepGoing()) {
            outcome.status = Abandoned;
            return outcome;
        }
    }
    if (belowPosted)
        team.wait();
    multiplyAdds = count;
    return outcome;
}

BandedSystem::Outcome BandedSystem::solve(double* b, const Checkpoint& keepGoing) const
{
    return solve(b, 1, size_t(F), keepGoing);
}

BandedSystem::Outcome BandedSystem::solve(double* b, int count, size_t stride, const Checkpoint& keepGoing) const
{
    Outcome outcome;
    if (F == 0 || count <= 0)
        return outcome;
    const int width = kernel->width;
    // Each substitution reads every entry of the band once, with a
    // multiply-add for each register of lanes: on frames, threads paid once
    // the band held two million entries, more than one thread reads from
    // the caches as fast as several from memory.
    WorkTeam team(WorkTeam::helpersFor(double(F) * H * ((std::min(count, vectorsPerPass) + width - 1) / width)));
    for (int first = 0; first < count; first += vectorsPerPass) {
        const int m = std::min(vectorsPerPass, count - first);
        double* const v0 = b + size_t(first) * stride;
        if (m == 1) {
            outcome = substitute(team, v0, 1, 1, keepGoing);
        } else {
            // Interleaved, row by row, each row's lanes padded with zeros to
            // whole registers.
            const int lanes = lanesFor(m, width);
            const std::unique_lock<std::mutex> kept(spare.mutex, std::try_to_lock);
            AlignedDoubles x(size_t(F) * size_t(lanes), kept.owns_lock() ? &spare.doubles : nullptr);
            for (int r = 0; r < F; ++r)
                for (int v = 0; v < m; ++v)
                    x.data()[size_t(r) * size_t(lanes) + size_t(v)] = v0[size_t(v) * stride + size_t(r)];
            outcome = substitute(team, x.data(), lanes, m, keepGoing);
            if (outcome.status == Completed)
                for (int r = 0; r < F; ++r)
                    for (int v = 0; v < m; ++v)
                        v0[size_t(v) * stride + size_t(r)] = x.data()[size_t(r) * size_t(lanes) + size_t(v)];
        }
        if (outcome.status != Completed)
            return outcome;
    }
    return outcome;
}

BandedSystem::Outcome BandedSystem::substitute(WorkTeam& team, double* x, int lanes, int count,
                                               const Checkpoint& keepGoing) const
{
    Outcome outcome;
    const int nb = solveBlockRowsFor(H);
    const EliminationKernel* const k = kernel;
    SubstitutionBlock blocks[2];
    AlignedDoubles buffers[2] = {AlignedDoubles(size_t(nb) * size_t(lanes)), AlignedDoubles(size_t(nb) * size_t(lanes))};
    for (int i = 0; i < 2; ++i) {
        SubstitutionBlock& s = blocks[i];
        s.a = band.data();
        s.h = size_t(H);
        s.last = lastColumn.data();
        s.x = x;
        s.lanes = lanes;
        s.count = count;
        s.factors = s.sums = buffers[i].data();
    }
    const auto take = [this, nb](SubstitutionBlock& s, int block) {
        s.k0 = block * nb;
        s.k1 = std::min(F, s.k0 + nb);
    };
    const auto abandoned = [&keepGoing] { return keepGoing && !keepGoing(); };
    // The factors of a block's own triangle, rows k0..k1−1 up to column k1,
    // asked for into the second level cache, a line of 8 doubles at a time,
    // while the helpers work on the step before it.
    const auto prefetchTriangle = [this](int k0, int k1) {
        for (int r = k0; r < k1; ++r)
            for (int c = r; c < k1; c += 8)
                __builtin_prefetch(band.data() + size_t(r) * size_t(H) + size_t(c - r), 0, 2);
    };

    // Forward substitution, a block of pivots at a time: while the helpers
    // subtract block j's pivots from the rows below it, this thread takes
    // block j + 1's own, each share of its rows as soon as the helpers are
    // done with it. Rows before the first that holds a load take nothing.
    int start = 0;
    while (start < F && std::all_of(x + size_t(start) * size_t(lanes), x + size_t(start + 1) * size_t(lanes),
                                    [](double v) { return v == 0.0; }))
        ++start;
    const int blockCount = (F + nb - 1) / nb;
    if (start < F) {
        int j = start / nb;
        take(blocks[j % 2], j);
        bool active = k->forwardBlock(blocks[j % 2], blocks[j % 2].k0, blocks[j % 2].k1);
        for (; j < blockCount; ++j) {
            const SubstitutionBlock& s = blocks[j % 2];
            const int end = std::min(F, lastColumn[size_t(s.k1 - 1)] + 1);
            team.post(active ? rangesOf(end - s.k1) : 0, [&s, end, k](int i) {
                const int c0 = s.k1 + i * solveRowsPerRange;
                k->forwardBelow(s, c0, std::min(end, c0 + solveRowsPerRange));
            });
            bool nextActive = false;
            if (j + 1 < blockCount) {
                SubstitutionBlock& next = blocks[(j + 1) % 2];
                take(next, j + 1);
                prefetchTriangle(next.k0, next.k1);
                for (int i = 0, p0 = next.k0; p0 < next.k1; ++i, p0 += solveRowsPerRange) {
                    team.waitForFirst(i + 1);
                    nextActive = k->forwardBlock(next, p0, std::min(next.k1, p0 + solveRowsPerRange)) || nextActive;
                }
            }
            team.wait();
            if (abandoned()) {
                outcome.status = Abandoned;
                return outcome;
            }
            active = nextActive;
        }
    }

    // Back substitution, a block of rows at a time from the last. A block's
    // products with x are taken in two parts: with the rows below its
    // successor's while this thread solves the successor (far), then with
    // the successor's rows, the first shares of the next step, from the
    // block's last rows up, each solved by this thread once it is done
    // (near).
    const auto failed = [&outcome](int row) {
        outcome.status = Singular;
        outcome.row = row;
        return outcome;
    };
    int b = blockCount - 1;
    take(blocks[b % 2], b);
    std::fill_n(blocks[b % 2].sums, size_t(nb) * size_t(lanes), 0.0);
    if (b > 0) {
        take(blocks[(b - 1) % 2], b - 1);
        std::fill_n(blocks[(b - 1) % 2].sums, size_t(nb) * size_t(lanes), 0.0);
    }
    const int row = k->backBlock(blocks[b % 2], blocks[b % 2].k0, blocks[b % 2].k1);
    if (row >= 0)
        return failed(row);
    for (; b > 0; --b) {
        const SubstitutionBlock& next = blocks[(b - 1) % 2];
        SubstitutionBlock& far = blocks[b % 2];
        const int c0 = next.k1, c1 = std::min(F, c0 + nb);
        const int nearRanges = rangesOf(next.k1 - next.k0, productRowsPerRange);
        int farRanges = 0;
        if (b >= 2) {
            take(far, b - 2);
            std::fill_n(far.sums, size_t(nb) * size_t(lanes), 0.0);
            farRanges = rangesOf(far.k1 - far.k0, productRowsPerRange);
        }
        team.post(nearRanges + farRanges, [&, c0, c1, nearRanges](int i) {
            if (i < nearRanges) {
                const int r1 = next.k1 - i * productRowsPerRange;
                k->backProducts(next, std::max(next.k0, r1 - productRowsPerRange), r1, c0, c1);
            } else {
                const int r0 = far.k0 + (i - nearRanges) * productRowsPerRange;
                k->backProducts(far, r0, std::min(far.k1, r0 + productRowsPerRange), c0, F);
            }
        });
        prefetchTriangle(next.k0, next.k1);
        int row = -1;
        for (int i = 0, p1 = next.k1; p1 > next.k0 && row < 0; ++i, p1 -= productRowsPerRange) {
            team.waitForFirst(i + 1);
            row = k->backBlock(next, std::max(next.k0, p1 - productRowsPerRange), p1);
        }
        team.wait();
        if (row >= 0)
            return failed(row);
        if (abandoned()) {
            outcome.status = Abandoned;
            return outcome;
        }
    }
    return outcome;
}
