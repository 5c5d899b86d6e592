#pragma once

// Waits on an analysis, whose thread changes its state and status while a
// test looks: each look reads them once, together.

#include "AnalysisDocument.h"
#include "AnalysisModel.h"

#include <QLatin1String>
#include <array>

// Results published, or the analysis stopped at a fault or ended. Once it
// holds it stays so while the document stands still, so a QTRY_ macro's
// looks after the first agree with it.
inline bool hasSettled(const AnalysisModel& analysis)
{
    const AnalysisModel::Published now = analysis.published();
    return now.state == AnalysisLink::ResultsAvailable
           || (!now.status.isEmpty() && now.status != QLatin1String("Analysis in progress")
               && now.status != QLatin1String("Not analysed"));
}

// The document's sums as the analysis compares them, taken in the thread
// that edits the document.
inline std::array<int, 3> sumsOf(const AnalysisDocument& document)
{
    return {{document.topologySum(), document.stiffnessSum(), document.loadingSum()}};
}

// Results of the model as it stood when the sums were taken. Settled is not
// enough after an edit: the output of the model before it stays published
// until the thread next looks.
inline bool isResultOf(const AnalysisModel::Published& published, const std::array<int, 3>& sums)
{
    return published.state == AnalysisLink::ResultsAvailable && published.output && published.sums == sums;
}
