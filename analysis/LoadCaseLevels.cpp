/*
 * Records the components each super load case names, then counts levels by a depth-first walk kept
 * in its own stack: each open case holds the index of its next component and the deepest level met
 * among them. take must fill below before count runs; of reads levels after.
 */
#include "LoadCaseLevels.h"

#include "AnalysisDisposal.h"
#include "StopChecks.h"
#include "SuperLoadCase.h"

#include <algorithm>

void LoadCaseLevels::reserve(int cases)
{
    below.reserve(cases);
    levels.reserve(cases);
}

bool LoadCaseLevels::take(const LoadCaseRef& loadCase, StopChecks* checks)
{
    const auto* super = qobject_cast<const SuperLoadCase*>(loadCase.data());
    // A case of its own loads stores nothing, so of gives it 0.
    if (!super)
        return true;
    QVector<const LoadCase*>& components = below[super];
    const QMap<LoadCaseRef, double> factors = super->factors();
    for (auto it = factors.cbegin(); it != factors.cend(); ++it)
        components.append(it.key().data());
    return !checks->stopped(components.size());
}

bool LoadCaseLevels::count(StopChecks* checks)
{
    struct Open
    {
        const LoadCase* loadCase;
        int next, deepest;
    };
    QVector<Open> open;
    for (auto top = below.cbegin(); top != below.cend(); ++top) {
        if (levels.contains(top.key()))
            continue;
        // Set to 0 before its components are walked, so a component leading back to it reads 0 and
        // cannot restart the walk.
        levels.insert(top.key(), 0);
        open.append(Open{top.key(), 0, 0});
        while (!open.isEmpty()) {
            if (checks->stopped())
                return false;
            Open& o = open.last();
            const QVector<const LoadCase*> components = below.value(o.loadCase);
            if (o.next < components.size()) {
                const LoadCase* c = components[o.next++];
                const auto known = levels.constFind(c);
                if (known != levels.cend()) {
                    o.deepest = std::max(o.deepest, *known);
                } else if (below.contains(c)) {
                    levels.insert(c, 0);
                    open.append(Open{c, 0, 0});
                }
                continue;
            }
            const int level = 1 + o.deepest;
            levels[o.loadCase] = level;
            open.removeLast();
            // The finished level passes up to the case that named it.
            if (!open.isEmpty())
                open.last().deepest = std::max(open.last().deepest, level);
        }
    }
    return true;
}

void LoadCaseLevels::releaseElsewhere()
{
    AnalysisDisposal::releaseElsewhere(std::move(below));
    AnalysisDisposal::releaseElsewhere(std::move(levels));
}
