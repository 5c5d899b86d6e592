#pragma once

#include "ModelRefs.h"

#include <QHash>
#include <QVector>

class StopChecks;

// How many levels of super load cases stand above the loads of each case,
// a factor held and multiplied in at each: 0 for a case of its own loads,
// one more than its deepest component for a super load case. The
// components are taken under the document's lock, a case a step; the
// levels are counted after, a case met again below itself adding nothing.
class LoadCaseLevels
{
public:
    // Room made at once for so many cases, untouched.
    void reserve(int cases);
    // The components of a case; false once the checks answer stop.
    bool take(const LoadCaseRef& loadCase, StopChecks* checks);
    // Counts the levels of every case taken; false once the checks answer stop.
    bool count(StopChecks* checks);
    int of(const LoadCaseRef& loadCase) const { return levels.value(loadCase.data()); }
    // The tables go elsewhere, a piece at a time.
    void releaseElsewhere();

private:
    QHash<const LoadCase*, QVector<const LoadCase*>> below;
    QHash<const LoadCase*, int> levels;
};
