#pragma once

// Waits on an analysis, whose thread changes its state and status while a
// test looks: each look reads them once, together.

#include "AnalysisDocument.h"
#include "AnalysisModel.h"
#include "Dof.h"
#include "ModelRefs.h"

#include <QLatin1String>
#include <QList>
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

// A plane Pratt truss in the X-Y plane built as a newcomer is told to: n
// panels of width w on a depth h, bottom joints b0..bn and top joints
// t0..tn, verticals at every joint, the diagonals falling towards the
// middle; every end pinned but one rigid end at each joint, no member rigid
// at both (each chord member at its start, at the last joints the end
// vertical and the last diagonal); a pin at b0, a roller at bn, every joint
// held in Z. node(x, y, restraints) and member(a, b, rigidA, rigidB) build.
struct PrattTruss
{
    QList<NodeRef> bottom, top;
    QList<MemberRef> bottomChord, topChord, verticals, diagonals;

    template <class MakeNode, class MakeMember>
    PrattTruss(int n, double w, double h, MakeNode node, MakeMember member)
    {
        for (int i = 0; i <= n; ++i) {
            bottom << node(i * w, 0.0, Dof::Z | (i == 0 ? Dof::X | Dof::Y : i == n ? Dof::Y : 0));
            top << node(i * w, h, Dof::Z);
        }
        for (int i = 0; i < n; ++i) {
            bottomChord << member(bottom[i], bottom[i + 1], true, false);
            topChord << member(top[i], top[i + 1], true, false);
        }
        for (int i = 0; i <= n; ++i)
            verticals << member(bottom[i], top[i], i == n, false);
        for (int i = 0; i < n; ++i)
            diagonals << (2 * i < n ? member(top[i], bottom[i + 1], false, false)
                                    : member(bottom[i], top[i + 1], false, i == n - 1));
    }
};
