#include "AnalysisFootprint.h"

#include "AnalysisResultCase.h"
#include "AnalysisSource.h"
#include "MemberDeformation.h"

#include <QMap>

#include <algorithm>

namespace {

// What the allocator adds to each block it gives: its header, and the
// rounding to its alignment.
const double perBlock = 16.0;

template <class Key, class Value>
double mapEntry()
{
    return double(sizeof(QMapNode<Key, Value>)) + perBlock;
}

} // namespace

double AnalysisFootprint::bandBytes(int F, int H)
{
    return double(std::max(1, F)) * double(H) * sizeof(double);
}

double AnalysisFootprint::solutionBytes() const
{
    const double row = sizeof(double), rows = double(F) + double(R);
    // Each case its loads and its solution, and each first-order case the
    // solution's correction, its next correction and the rounding's sample.
    const double vectors = (2.0 * cases + 3.0 * firstOrderCases) * rows * row;
    // The refinement, sixteen cases at a time: their residuals and the
    // corrections and samples solved from them, the residual's terms piece
    // by piece in extended precision, and the columns taken out.
    const double refinement = 48.0 * F * row + pieces * 12.0 * (sizeof(MemberDeformation::Extended) + row)
                              + F * (sizeof(MemberDeformation::Extended) + row + sizeof(int)) + 5.0 * rows * row;
    // The records of one case: per node its movement, reaction and their
    // rounding and its record; per member its end forces, its statistics
    // and its record; per load its place in the case's lists and the point
    // and span it adds to its member's statistics.
    const double perNode = 3.0 * mapEntry<NodeRef, Vector6>()
                           + mapEntry<NodeRef, QSharedPointer<AnalysisSourceNode>>();
    const double perMember = mapEntry<MemberRef, AnalysisResultCase::MemberEnds>() + mapEntry<MemberRef, MemberStats>()
                             + mapEntry<MemberRef, QSharedPointer<AnalysisSourceMember>>();
    const double perLoad = sizeof(void*) + 2.0 * sizeof(QSharedPointer<AnalysisSourceNode>) + perBlock + sizeof(double)
                           + 2.0 * sizeof(double);
    const double records = double(firstOrderCases) * (nodes * perNode + members * perMember) + loads * perLoad;
    // The output's own copies of the node and member records.
    const double copies = nodes * (sizeof(AnalysisSourceNode) + 2.0 * perBlock)
                          + members * (sizeof(AnalysisSourceMember) + 2.0 * perBlock);
    // What each case being compiled holds until its records are made.
    const double compiling = compiledAtOnce * (members * (sizeof(AnalysisResultCase::MemberEnds) + sizeof(MemberStats))
                                               + 2.0 * rows * row);
    return vectors + refinement + records + copies + compiling;
}
