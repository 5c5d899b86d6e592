#pragma once

#include <QtGlobal>

// What an analysis makes, in bytes, weighed against the machine before any
// of it is asked for: the band and what its elimination works in, and for
// the solution the vectors of every case, the refinement's, the records of
// the results and the output's copies, with the work between them. Each
// term is summed from the sizes and counts the code allocates with.
struct AnalysisFootprint
{
    // What the allocator adds to each block it gives: its header, and the
    // rounding to its alignment.
    static constexpr double perBlock = 16.0;

    int F = 0;                // free rows
    int R = 0;                // restrained rows
    int H = 1;                // entries of the half band
    int width = 1;            // doubles per register of the elimination's kernel
    int cases = 0;            // load cases solved
    int firstOrderCases = 0;  // of them, those given results
    int nodes = 0;            // model nodes analysed
    int supportedNodes = 0;   // of them, those with a support
    int analysisNodes = 0;    // nodes of the stiffness method, bridge nodes too
    int members = 0;          // model members analysed
    int pieces = 0;           // pieces of the stiffness method
    qint64 reactionTerms = 0; // a piece's end at a restrained row, counted for each such row
    qint64 loads = 0;         // loads of the first-order cases, all told
    int threads = 1;          // of the pool, which the results pass may take (poolThreads)

    // The band, its elimination and everything a solution pass keeps or
    // works in beside it.
    double bandBytes() const;
    double solutionBytes() const;
    double bytes() const { return bandBytes() + solutionBytes(); }
};
