#pragma once

#include "ModelRefs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// The loads acting in a load case, given the structure's members and loads
// (both in the structure's order). A loading yields its own loads; a gravity
// case one uniform self-weight load per analysed member; a sway case and a
// combination factored copies of their components' loads, all or nothing.
// Through nested combinations a load is copied once, its factor the sum over
// every way down to it of the product of the factors on the way. Generated
// loads are new objects that never enter the document. A super load case that
// reaches itself through its components yields nothing, and so does one whose
// factors, or a force times them, pass the range of a double, and so does one
// that counts more loads than an expansion may (ExpansionLimit).
QList<LoadRef> expandLoadCase(const LoadCaseRef& loadCase, const QList<MemberRef>& members,
                              const QList<LoadRef>& loads);

// The loads that one expansion may make, and where one that counted more
// stopped. Each case is counted before it is summed: a gravity case its
// self-weight loads, a super load case the loads of each of its components,
// once for each component that holds them, which it copies; a case summed
// for several counts once, and a loading's own loads are the file's, not
// made. So the count bounds the work and the memory of the sums and every
// load made of them. Past the limit the expansion stops before it copies a
// load.
struct ExpansionLimit
{
    // A copy costs some 5 µs and 600 bytes as it is made, before the
    // analysis takes it: at the limit some five seconds and 600 MB, for a
    // thousand combinations of a thousand loads each, or twenty of a
    // frame's 50,000 loads.
    static constexpr qint64 loads = qint64(1) << 20;
    // For tests: when above 0, the limit in place of `loads`; set only
    // while nothing expands.
    static inline qint64 _testLoads = 0;
    static qint64 current() { return _testLoads > 0 ? _testLoads : loads; }

    // The case whose count passed the limit, and the count with it: a
    // lower bound on what all the cases hold.
    LoadCaseRef loadCase;
    qint64 counted = 0;

    // What the expansion says when the count passed the limit.
    QString refusal() const;
};

// What the expansion says of a case whose factors, or a force times them,
// pass the range of a double.
QString refusalBeyondRange(const LoadCaseRef& loadCase);

// The loads of each of the load cases, in their order, each as
// expandLoadCase gives it, but every case expanded once however many others
// name it, so that the work is in proportion to the loads made. Every case
// is summed, and counted, before any is made into loads. carryOn is asked
// every so often; when it answers false the expansion is abandoned,
// `expanded` is left incomplete and the result is false. beyondRange, when
// given and null, is set to the first case that yields nothing for factors
// past the range of a double. Past the limit of loads the result is false
// too, and pastLimit, when given, tells where the count stopped. refusals,
// when given, holds for each case what the expansion says of it where it
// refused it, past the limit (then every case) or past the range, and is
// empty where it made its loads or was stopped.
bool expandLoadCases(const QList<LoadCaseRef>& loadCases, const QList<MemberRef>& members,
                     const QList<LoadRef>& loads, QList<QList<LoadRef>>* expanded,
                     const std::function<bool()>& carryOn = {}, LoadCaseRef* beyondRange = nullptr,
                     ExpansionLimit* pastLimit = nullptr, QStringList* refusals = nullptr);
