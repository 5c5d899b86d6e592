#include "AnalysisFootprint.h"

#include "AnalysisLoadCase.h"
#include "AnalysisMember.h"
#include "AnalysisModel.h"
#include "AnalysisOutput.h"
#include "AnalysisResultCase.h"
#include "AnalysisSource.h"
#include "BandedSystem.h"
#include "MemberDeformation.h"
#include "PoolWork.h"

#include <QList>
#include <QtMath>
#include <QMap>
#include <QVector>

#include <algorithm>

namespace {

using Extended = MemberDeformation::Extended;
constexpr double perBlock = AnalysisFootprint::perBlock;

// A vector of n items of T in a block of its own, made at its size.
template <class T>
double vectorOf(double n)
{
    return sizeof(QArrayData) + n * sizeof(T) + perBlock;
}

// The same grown to its size (filled, resized or appended to), which takes
// the next power of two of the bytes for its block.
template <class T>
double grownVectorOf(double n)
{
    return double(qNextPowerOfTwo(quint64(sizeof(QArrayData) + n * sizeof(T)))) + perBlock;
}

template <class T>
double stdVectorOf(double n)
{
    return n * sizeof(T) + perBlock;
}

template <class Key, class Value>
double mapEntry()
{
    return sizeof(QMapNode<Key, Value>) + perBlock;
}

// An item of a list that keeps each item in a block of its own, as a
// QList does those larger than a pointer.
template <class T>
double listItem()
{
    static_assert(QTypeInfo<T>::isLarge || QTypeInfo<T>::isStatic, "a list keeps this item in place");
    return sizeof(void*) + sizeof(T) + perBlock;
}

// A record made with QSharedPointer::create: its count and the record in one block.
template <class T>
double sharedRecord()
{
    return 2.0 * sizeof(int) + sizeof(void*) + sizeof(T) + perBlock;
}

} // namespace

double AnalysisFootprint::bandBytes() const
{
    // The band, and beside it while the band is built and eliminated: the
    // pieces sorted by their flexibility (a list as long as the one it
    // copies had room for, up to twice its pieces), each row's reach and the
    // elimination's own work.
    return BandedSystem::bandBytes(F, H) + BandedSystem::eliminationBytes(F, H)
           + pieces * (listItem<QSharedPointer<AnalysisMember>>() + sizeof(void*)) + stdVectorOf<int>(F);
}

double AnalysisFootprint::solutionBytes() const
{
    const double rows = double(F) + double(R);
    const int columns = AnalysisModel::firstPassColumns, samples = AnalysisResultCase::EndErrors::samples;
    using CaseRef = QSharedPointer<AnalysisLoadCase>;
    using Vector = QVector<double>;

    // Each case its loads, filled, and its solution, a copy of them; the
    // zeros it was made with stand until the solution takes their place;
    // each first-order case what the refinement keeps, each vector a block
    // of its own (the next correction one only once a second pass makes it).
    double kept = 0.0;
    for (const int length : AnalysisModel::keptLengths)
        kept += vectorOf<double>(length * rows) + mapEntry<CaseRef, Vector>();
    const double vectors = cases * 2.0 * (grownVectorOf<double>(rows) + mapEntry<CaseRef, Vector>())
                           + (cases > 0 ? vectorOf<double>(rows) : 0.0) + firstOrderCases * kept;

    // The refinement: the block of vectors a pass over the factors solves
    // (a correction and the floor's samples for each of the cases taken
    // together, or the corrections of as many cases solved again), what
    // the solve works in beside it, the residual's terms piece by piece in
    // extended precision with their sizes and each sample's kinks, their
    // sums row by row, and a case's loads and what forming them leaves.
    const int together = BandedSystem::vectorsPerPass / columns;
    const int solvedAtOnce = firstOrderCases > 0 ? std::max(columns * std::min(together, firstOrderCases),
                                                            std::min(BandedSystem::vectorsPerPass, firstOrderCases))
                                                 : 0;
    const double refinement =
        solvedAtOnce > 0
            ? stdVectorOf<double>(double(solvedAtOnce) * F) + BandedSystem::solveBytes(F, H, solvedAtOnce, width)
                  + 4.0 * grownVectorOf<double>(rows) + grownVectorOf<double>(double(samples) * F)
                  + stdVectorOf<Extended>(12.0 * pieces) + stdVectorOf<double>(12.0 * pieces)
                  + stdVectorOf<double>(12.0 * samples * pieces) + stdVectorOf<Extended>(F)
                  + stdVectorOf<double>(F) + stdVectorOf<int>(F) + stdVectorOf<double>(rows)
                  + stdVectorOf<int>(rows) + vectorOf<CaseRef>(together)
                  + firstOrderCases * (listItem<CaseRef>() + sizeof(int))
            : 0.0;
    // A single case's solve.
    const double solving = cases > 0 ? BandedSystem::solveBytes(F, H, 1, width) : 0.0;

    // The output's own records of the nodes and members, made beside the
    // lists that hold them while the results are compiled (each list, and
    // the vector it is made from, a block of its own), and the members'
    // order by their keys.
    const double copies = nodes * (sharedRecord<AnalysisSourceNode>() + listItem<QSharedPointer<AnalysisSourceNode>>()
                                   + sizeof(QSharedPointer<AnalysisSourceNode>))
                          + members
                                * (sharedRecord<AnalysisSourceMember>()
                                   + listItem<QSharedPointer<AnalysisSourceMember>>()
                                   + sizeof(QSharedPointer<AnalysisSourceMember>) + sizeof(int))
                          + 6.0 * perBlock;

    // The records of a first-order case: the case itself with its count,
    // its place in the output and in the lists of the pass, and the headers
    // of its six maps, two lists and its vector of members' records; its
    // worst members and nodes, six sets each with a table of Qt's least 17
    // buckets, of 17 entries at most in all; per node its movement and its
    // record, and at a support its reaction and what its error leaves; per
    // member its record, its statistics and its end forces with their
    // errors; per load its place in the case's lists, and the point and
    // span it adds to its member's statistics, each list a block of its own.
    const double perCase = sizeof(AnalysisResultCase) + sizeof(QtSharedPointer::ExternalRefCountData) + sizeof(void*)
                           + 2.0 * perBlock + mapEntry<LoadCaseRef, QSharedPointer<AnalysisResultCase>>()
                           + listItem<CaseRef>() + sizeof(QSharedPointer<AnalysisResultCase>) + sizeof(char)
                           + 6.0 * (sizeof(QMapDataBase) + perBlock) + 2.0 * (sizeof(QListData::Data) + perBlock)
                           + vectorOf<AnalysisResultCase::MemberEnds>(0)
                           + 6.0 * (sizeof(QHashData) + 17.0 * sizeof(void*) + 2.0 * perBlock)
                           + 17.0 * (sizeof(QHashNode<MemberRef, QHashDummyValue>) + perBlock);
    const double perNode = mapEntry<NodeRef, Vector6>() + mapEntry<NodeRef, QSharedPointer<AnalysisSourceNode>>();
    const double perSupport = 2.0 * mapEntry<NodeRef, Vector6>();
    const double perMember = mapEntry<MemberRef, QSharedPointer<AnalysisSourceMember>>()
                             + mapEntry<MemberRef, MemberStats>() + sizeof(AnalysisResultCase::MemberEnds);
    const double perLoad = listItem<QSharedPointer<AnalysisPointLoad>>() + grownVectorOf<double>(2)
                           + grownVectorOf<QPair<double, double>>(2);
    const double records = firstOrderCases * (perCase + nodes * perNode + supportedNodes * perSupport + members * perMember)
                           + loads * perLoad + sizeof(AnalysisOutput) + perBlock;

    // What each case being compiled works in: its loads and what forming
    // them leaves, each node's movement and its errors, each member's
    // record without the solution's error, and while it is compiled each
    // piece's share of the reactions (as it grows, up to twice what it
    // holds), the supports' values and sums, each node's support and each
    // member's place for its statistics, and the small blocks of its tasks
    // and lists.
    const double room = 2.0 * grownVectorOf<double>(rows) + stdVectorOf<double>(rows) + stdVectorOf<int>(rows)
                        + 2.0 * stdVectorOf<double>(analysisNodes) + grownVectorOf<Vector6>(nodes)
                        + grownVectorOf<AnalysisResultCase::MemberEnds>(members);
    const int ranges = rangesFor(members, threads);
    const double compiling = 2.0 * reactionTerms * sizeof(AnalysisModel::ReactionShare)
                             + ranges * vectorOf<AnalysisModel::ReactionShare>(0)
                             + supportedNodes * 2.0 * (sizeof(int) + 2.0 * sizeof(Vector6))
                             + R * (sizeof(Extended) + 2.0 * sizeof(double)) + nodes * sizeof(int)
                             + members * sizeof(MemberStats*) + 64.0 * perBlock;
    // A case on each of the pool's threads and on the analysis's own.
    const int compiledAtOnce = std::min(threads + 1, firstOrderCases);
    const double compile = compiledAtOnce * (room + compiling);

    return vectors + refinement + solving + copies + records + compile;
}
