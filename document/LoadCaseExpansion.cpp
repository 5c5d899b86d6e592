#include "LoadCaseExpansion.h"

#include "AnalysisDisposal.h"
#include "Combination.h"
#include "CrossSection.h"
#include "FileLimits.h"
#include "GeometryGroup.h"
#include "GravityCase.h"
#include "Load.h"
#include "LoadAxis.h"
#include "Loading.h"
#include "Material.h"
#include "Member.h"
#include "SectionType.h"
#include "StopChecks.h"
#include "SwayCase.h"
#include "TrapezoidLoad.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <vector>

#include <cmath>

namespace {

// Steps of work (a load copied or weighed, a load or a component looked at)
// between two questions whether to carry on.
const int stepsBetweenChecks = 1024;

// A load that a case is made of and the factor it carries there: the sum,
// over every way down through the components, of the product of the factors
// on the way. A case holds each load once, so that nested combinations cost
// their loads, not the number of ways to them.
struct Term
{
    LoadRef load;
    double factor;
};
typedef QList<Term> Terms;

// Super load cases are all or nothing, so one empty case or near-zero factor
// anywhere below empties the whole expansion, and so does a case met again
// within itself. The cases below are therefore ordered first, each before any
// case that holds it, without a call a level, and then summed in that
// order. Each case is summed once, however many cases name it, and only the
// cases asked for are made into loads. For one case, each sum is kept only
// until the last case that holds it has taken it; for many, every sum is
// kept, since each is asked for. A case whose factors pass the range of a
// double yields nothing, and so does every case that holds it.
class Expansion
{
public:
    Expansion(const QList<MemberRef>& members, const QList<LoadRef>& loads, bool keepAll,
              const std::function<bool()>& carryOn)
        : members(members), loads(loads), keepAll(keepAll), checks(carryOn, stepsBetweenChecks)
    {
    }
    QList<LoadRef> expand(const LoadCaseRef& loadCase);
    // Sums the case, each case below it first, unless it is summed already:
    // its loads and their factors, ready to be made into loads; false where
    // the case yields nothing or the expansion stops.
    bool sum(const LoadCaseRef& loadCase);
    // Room made at once for so many cases' sums: a table grown as it
    // fills would rehash them all between two checks.
    void reserve(int cases) { sums.reserve(cases); }
    bool isAbandoned() const { return abandoned || !pastLimit.loadCase.isNull(); }
    const ExpansionLimit& limit() const { return pastLimit; }
    bool isBeyondRange(const LoadCaseRef& loadCase) const { return beyondRange.contains(loadCase.data()); }
    // An expansion of many cases may have made millions of loads and
    // entries: its tables go with the given lists, a piece at a time on the
    // disposal thread, so that neither the next pass nor the program's end
    // waits for them, whether it was abandoned or done.
    void letGo(QList<QList<LoadRef>> lists);

private:
    static SuperLoadCaseRef superCaseOf(const LoadCaseRef& loadCase);
    // Counts a step; false once carryOn has answered false.
    bool step();
    // Adds the loads that a case will hold or walk to the count; false,
    // the expansion stopped there, once the count passes the limit.
    bool weigh(const LoadCaseRef& loadCase, qint64 loads);
    // The loads of a case of its own, counted without making them: its
    // loads, or a self-weight load for each analysed member.
    qint64 ownCount(const LoadCaseRef& loadCase);
    // Of them, those the expansion makes: a gravity case's.
    qint64 madeCount(const LoadCaseRef& loadCase)
    {
        return qobject_cast<GravityCase*>(loadCase.data()) ? ownCount(loadCase) : 0;
    }
    // The loads that summing a super load case walks: each component's.
    qint64 walkOf(const SuperLoadCaseRef& superCase);
    // The same, keeping what a case had made so far to be let go of with the
    // rest when the expansion is abandoned.
    bool step(const QList<LoadRef>& made);
    // Every super load case below the given one that is not summed yet,
    // each after its components; false where the expansion is empty before
    // any load is made.
    bool order(const SuperLoadCaseRef& top);
    QList<LoadRef> own(const LoadCaseRef& loadCase);
    QList<LoadRef> selfWeight(const GravityCase& gravity, const LoadCaseRef& loadCase);
    // The sum of a component for one case that holds it, given up when the
    // last such case has taken it unless every sum is kept.
    Terms take(const LoadCaseRef& component);
    // Every component's terms, each factor times scale(load, k) for the
    // component's factor k; a load met again adds to its factor. Marks the
    // case beyond range where a component is, or a product or sum is not
    // finite.
    template <class Scale>
    Terms summed(const SuperLoadCaseRef& superCase, Scale scale);
    // Each of a sway case's terms made into a load of the case along its
    // apply vector.
    Terms swayed(const SuperLoadCaseRef& sway, const Terms& terms);
    // A copy of the load in the case with every force times the factor; null,
    // the case marked beyond range, where a force is then not finite.
    LoadRef copyOf(const Load& load, const LoadCaseRef& loadCase, double factor);
    // A case's own loads, each at factor 1.
    Terms termsOf(const QList<LoadRef>& loads);
    // The loads of a case from its terms: a load of its own at factor 1 as it
    // is, any other as a copy in the case.
    QList<LoadRef> made(const LoadCaseRef& loadCase, const Terms& terms);

    const QList<MemberRef>& members;
    const QList<LoadRef>& loads;
    const bool keepAll;
    StopChecks checks;
    bool abandoned = false;
    qint64 counted = 0;
    ExpansionLimit pastLimit;
    int analysedMembers = -1; // counted when a gravity case is first weighed
    // The loads of each loading, in the structure's order, gathered in one
    // pass over the loads when a loading is first asked for.
    QHash<const LoadCase*, QList<LoadRef>> loadsOfLoading;
    bool gathered = false;
    QList<SuperLoadCaseRef> ordered;
    QHash<const LoadCase*, int> holders; // of each component, the cases still to take it
    QHash<const LoadCase*, Terms> sums;
    QSet<const LoadCase*> beyondRange;
    // What a case had made when the expansion was abandoned.
    QList<QList<LoadRef>> partial;
};

SuperLoadCaseRef Expansion::superCaseOf(const LoadCaseRef& loadCase)
{
    if (qobject_cast<SwayCase*>(loadCase.data()) || qobject_cast<Combination*>(loadCase.data()))
        return loadCase.staticCast<SuperLoadCase>();
    return SuperLoadCaseRef();
}

void Expansion::letGo(QList<QList<LoadRef>> lists)
{
    lists += partial;
    partial.clear();
    // The lists first: what they share with the hashes goes with the hashes.
    AnalysisDisposal::releaseElsewhere(std::move(lists));
    AnalysisDisposal::releaseElsewhere(std::move(sums));
    AnalysisDisposal::releaseElsewhere(std::move(loadsOfLoading));
    AnalysisDisposal::releaseElsewhere(std::move(holders));
    AnalysisDisposal::releaseElsewhere(std::move(ordered));
}

bool Expansion::step()
{
    abandoned = checks.stopped();
    return !abandoned;
}

bool Expansion::step(const QList<LoadRef>& made)
{
    if (step())
        return true;
    partial.append(made);
    return false;
}

bool Expansion::weigh(const LoadCaseRef& loadCase, qint64 loads)
{
    counted += loads;
    if (counted <= ExpansionLimit::current())
        return true;
    pastLimit.loadCase = loadCase;
    pastLimit.counted = counted;
    return false;
}

qint64 Expansion::ownCount(const LoadCaseRef& loadCase)
{
    if (qobject_cast<Loading*>(loadCase.data())) {
        if (!gathered) {
            for (const LoadRef& load : loads) {
                if (!step())
                    return 0;
                loadsOfLoading[load->loadCase().data()].append(load);
            }
            gathered = true;
        }
        return loadsOfLoading.value(loadCase.data()).size();
    }
    if (!qobject_cast<GravityCase*>(loadCase.data()))
        return 0;
    if (analysedMembers < 0) {
        int n = 0;
        for (const MemberRef& member : members) {
            if (!step())
                return 0;
            n += GeometryGroup::isAnalysed(member->group());
        }
        analysedMembers = n;
    }
    return analysedMembers;
}

qint64 Expansion::walkOf(const SuperLoadCaseRef& superCase)
{
    qint64 n = 0;
    for (const LoadCaseRef& component : superCase->factors().keys()) {
        const auto found = sums.constFind(component.data());
        n += found != sums.constEnd() ? found.value().size() : ownCount(component);
    }
    return n;
}

QList<LoadRef> Expansion::expand(const LoadCaseRef& loadCase)
{
    // A case of its own asked alone is its own loads, as they are.
    if (!keepAll && !superCaseOf(loadCase)) {
        const qint64 n = madeCount(loadCase);
        return !abandoned && weigh(loadCase, n) ? own(loadCase) : QList<LoadRef>();
    }
    if (!sum(loadCase))
        return {};
    return made(loadCase, sums.value(loadCase.data()));
}

bool Expansion::sum(const LoadCaseRef& loadCase)
{
    if (isAbandoned())
        return false;
    const auto done = sums.constFind(loadCase.data());
    if (done != sums.constEnd())
        return !beyondRange.contains(loadCase.data());
    const SuperLoadCaseRef top = superCaseOf(loadCase);
    if (!top) {
        const qint64 n = madeCount(loadCase);
        if (abandoned || !weigh(loadCase, n))
            return false;
        const QList<LoadRef> result = own(loadCase);
        if (abandoned)
            return false;
        sums.insert(loadCase.data(), termsOf(result));
        return !abandoned;
    }
    ordered.clear();
    if (!order(top))
        return false;
    for (const SuperLoadCaseRef& superCase : qAsConst(ordered)) {
        const qint64 n = walkOf(superCase);
        if (abandoned || !weigh(superCase, n))
            return false;
        Terms terms;
        if (const SwayCaseRef sway = qSharedPointerObjectCast<SwayCase>(superCase)) {
            const Vector3 t = sway->takeVector();
            terms = swayed(superCase, summed(superCase, [&](Load& load, double k) {
                               load.bringCacheUpToDate();
                               return load.globalVector().dot(t) * k;
                           }));
        } else {
            terms = summed(superCase, [](Load&, double k) { return k; });
        }
        if (abandoned)
            return false;
        // Kept all, an empty case stays to empty those that hold it.
        if ((terms.isEmpty() || beyondRange.contains(superCase.data())) && !keepAll)
            return false;
        sums.insert(superCase.data(), terms);
    }
    return !beyondRange.contains(top.data());
}

bool Expansion::order(const SuperLoadCaseRef& top)
{
    struct Open
    {
        SuperLoadCaseRef superCase;
        QList<LoadCaseRef> components;
        int next;
    };
    enum State { Opened = 1, Ordered };
    QHash<const LoadCase*, State> states;
    std::vector<Open> stack;
    // Every case still open holds the one that failed: kept all, each is known empty.
    const auto fail = [&] {
        if (keepAll && !abandoned)
            for (const Open& open : stack)
                sums.insert(open.superCase.data(), Terms());
        return false;
    };
    stack.push_back({top, top->factors().keys(), 0});
    states.insert(top.data(), Opened);
    while (!stack.empty()) {
        if (!step())
            return false;
        Open& open = stack.back();
        if (open.components.isEmpty())
            return fail();
        if (open.next == open.components.size()) {
            states.insert(open.superCase.data(), Ordered);
            ordered.append(open.superCase);
            stack.pop_back();
            continue;
        }
        const LoadCaseRef component = open.components.at(open.next++);
        if (!component || isNearZero(open.superCase->factorForLoadCase(component)))
            return fail();
        ++holders[component.data()];
        const SuperLoadCaseRef below = superCaseOf(component);
        if (!below)
            continue;
        const auto done = sums.constFind(below.data());
        if (done != sums.constEnd()) {
            if (done.value().isEmpty() && !beyondRange.contains(below.data()))
                return fail();
            continue;
        }
        const State state = states.value(below.data(), State(0));
        if (state == Opened)
            return fail();
        if (state == Ordered)
            continue;
        states.insert(below.data(), Opened);
        stack.push_back({below, below->factors().keys(), 0});
    }
    return true;
}

QList<LoadRef> Expansion::own(const LoadCaseRef& loadCase)
{
    if (qobject_cast<Loading*>(loadCase.data()))
        return ownCount(loadCase) > 0 ? loadsOfLoading.value(loadCase.data()) : QList<LoadRef>();
    if (auto* gravity = qobject_cast<GravityCase*>(loadCase.data()))
        return selfWeight(*gravity, loadCase);
    return {};
}

QList<LoadRef> Expansion::selfWeight(const GravityCase& gravity, const LoadCaseRef& loadCase)
{
    QList<LoadRef> weights;
    for (const MemberRef& member : members) {
        if (!step(weights))
            return {};
        if (!GeometryGroup::isAnalysed(member->group()))
            continue;
        const SectionTypeRef section = member->sectionType();
        // A section lacking a cross-section or material weighs nothing the
        // analysis could use; like a missing section it empties the case.
        if (!section || !section->crossSection() || !section->material())
            return {};
        const double w = section->crossSection()->area() * section->material()->density() * gravity.acceleration();
        QSharedPointer<TrapezoidLoad> load(VaroObject::make<TrapezoidLoad>(member));
        load->setLoadCase(loadCase);
        load->setAxis(VaroObject::make<LoadAxis>(gravity.axis()));
        load->invalidateCache();
        load->setPositionAndForceAtIndex(Load::PositionedForce(0.0, -w), 0);
        load->setPositionAndForceAtIndex(Load::PositionedForce(1.0, -w), 1);
        weights.append(load);
    }
    return weights;
}

Terms Expansion::termsOf(const QList<LoadRef>& loads)
{
    Terms terms;
    terms.reserve(loads.size());
    for (const LoadRef& load : loads) {
        if (!step())
            return {};
        terms.append(Term{load, 1.0});
    }
    return terms;
}

Terms Expansion::take(const LoadCaseRef& component)
{
    const LoadCase* key = component.data();
    auto found = sums.find(key);
    if (found == sums.end())
        found = sums.insert(key, termsOf(own(component)));
    const Terms terms = found.value();
    if (!keepAll && --holders[key] == 0)
        sums.erase(found);
    return terms;
}

template <class Scale>
Terms Expansion::summed(const SuperLoadCaseRef& superCase, Scale scale)
{
    Terms result;
    QHash<const Load*, int> at; // of each load, its place in the result
    for (const LoadCaseRef& component : superCase->factors().keys()) {
        const double k = superCase->factorForLoadCase(component);
        const Terms terms = take(component);
        if (beyondRange.contains(component.data())) {
            beyondRange.insert(superCase.data());
            return {};
        }
        if (terms.isEmpty())
            return {};
        for (const Term& term : terms) {
            if (!step())
                return {};
            const double s = scale(*term.load, k);
            if (isNearZero(s))
                continue;
            const double f = s * term.factor;
            const auto known = at.constFind(term.load.data());
            if (known == at.constEnd()) {
                at.insert(term.load.data(), result.size());
                result.append(Term{term.load, f});
            } else {
                result[known.value()].factor += f;
            }
        }
    }
    // A product past the range is infinite, and so is any sum it enters, or not a number.
    const bool finite = std::all_of(result.cbegin(), result.cend(),
                                    [](const Term& term) { return std::isfinite(term.factor); });
    if (!finite) {
        beyondRange.insert(superCase.data());
        return {};
    }
    return result;
}

Terms Expansion::swayed(const SuperLoadCaseRef& sway, const Terms& terms)
{
    if (terms.isEmpty())
        return {};
    const Vector3 apply = sway.staticCast<SwayCase>()->applyVector();
    const LoadAxisRef axis(VaroObject::make<LoadAxis>(Axis(apply, NodeRef(), true, false)));
    Terms result;
    QList<LoadRef> made;
    for (const Term& term : terms) {
        if (!step(made))
            return {};
        const LoadRef load = copyOf(*term.load, sway, term.factor);
        if (!load) {
            partial.append(made);
            return {};
        }
        load->setAxis(axis);
        made.append(load);
        result.append(Term{load, 1.0});
    }
    return result;
}

LoadRef Expansion::copyOf(const Load& load, const LoadCaseRef& loadCase, double factor)
{
    const LoadRef copy = load.clone();
    copy->setLoadCase(loadCase);
    QList<Load::PositionedForce> pairs = copy->positionedForces();
    for (int i = 0; i < pairs.size(); ++i) {
        const double force = pairs[i].second * factor;
        if (!std::isfinite(force)) {
            beyondRange.insert(loadCase.data());
            return LoadRef();
        }
        copy->setPositionAndForceAtIndex(Load::PositionedForce(pairs[i].first, force), i);
    }
    copy->invalidateCache();
    return copy;
}

QList<LoadRef> Expansion::made(const LoadCaseRef& loadCase, const Terms& terms)
{
    QList<LoadRef> result;
    for (const Term& term : terms) {
        if (!step(result))
            return {};
        if (term.factor == 1.0 && term.load->loadCase() == loadCase) {
            result.append(term.load);
            continue;
        }
        const LoadRef copy = copyOf(*term.load, loadCase, term.factor);
        if (!copy) {
            partial.append(result);
            return {};
        }
        result.append(copy);
    }
    return result;
}

} // namespace

QList<LoadRef> expandLoadCase(const LoadCaseRef& loadCase, const QList<MemberRef>& members,
                              const QList<LoadRef>& loads)
{
    Expansion expansion(members, loads, false, {});
    return expansion.expand(loadCase);
}

QString ExpansionLimit::refusal() const
{
    return QStringLiteral("The load cases of this model would make at least %1 loads, more than the %2 that one "
                          "analysis can make.")
        .arg(QLocale().toString(counted), QLocale().toString(current()));
}

QString refusalBeyondRange(const LoadCaseRef& loadCase)
{
    const QString kind =
        qobject_cast<Combination*>(loadCase.data()) ? QStringLiteral("combination") : QStringLiteral("load case");
    return QStringLiteral("The %1 %2 cannot be analysed: its factors pass the largest number this program can hold.")
        .arg(kind, quotedForMessage(loadCase->name()));
}

bool expandLoadCases(const QList<LoadCaseRef>& loadCases, const QList<MemberRef>& members,
                     const QList<LoadRef>& loads, QList<QList<LoadRef>>* expanded,
                     const std::function<bool()>& carryOn, LoadCaseRef* beyondRange, ExpansionLimit* pastLimit,
                     QStringList* refusals)
{
    // Every case is said the same of, or nothing.
    const auto sayOfAll = [&](const QString& text) {
        if (!refusals)
            return;
        refusals->clear();
        for (int i = 0; i < loadCases.size(); ++i)
            refusals->append(text);
    };
    sayOfAll(QString());
    Expansion expansion(members, loads, true, carryOn);
    expansion.reserve(loadCases.size());
    // Every case counted before any load is copied.
    for (const LoadCaseRef& loadCase : loadCases) {
        expansion.sum(loadCase);
        if (expansion.isAbandoned()) {
            if (pastLimit)
                *pastLimit = expansion.limit();
            if (expansion.limit().loadCase)
                sayOfAll(expansion.limit().refusal());
            expansion.letGo({});
            return false;
        }
    }
    QList<QList<LoadRef>> lists;
    lists.reserve(loadCases.size());
    for (const LoadCaseRef& loadCase : loadCases) {
        lists.append(expansion.expand(loadCase));
        if (expansion.isBeyondRange(loadCase)) {
            if (beyondRange && !*beyondRange)
                *beyondRange = loadCase;
            if (refusals)
                (*refusals)[lists.size() - 1] = refusalBeyondRange(loadCase);
        }
        if (expansion.isAbandoned()) {
            expansion.letGo(std::move(lists));
            sayOfAll(QString());
            return false;
        }
    }
    *expanded = lists;
    expansion.letGo({});
    return true;
}
