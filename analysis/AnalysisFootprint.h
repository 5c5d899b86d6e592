#pragma once

#include <QtGlobal>

// What an analysis keeps, in bytes, weighed against the machine before it
// is asked for: the band, and for a solution the vectors of every case, the
// records of the results and the work between them.
struct AnalysisFootprint
{
    int F = 0;                // free rows
    int R = 0;                // restrained rows
    int cases = 0;            // load cases solved
    int firstOrderCases = 0;  // of them, those given results
    int nodes = 0;            // model nodes analysed
    int members = 0;          // model members analysed
    int pieces = 0;           // pieces of the stiffness method
    qint64 loads = 0;         // loads of the first-order cases, all told
    int compiledAtOnce = 1;   // cases whose results are compiled side by side

    // F equations of H entries.
    static double bandBytes(int F, int H);
    // Everything a solution pass keeps or works in beside the band.
    double solutionBytes() const;
};
