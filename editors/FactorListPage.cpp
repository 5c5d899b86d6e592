/*
 * Edits a super load case's name, colour and factors, showing the factors as a scrolled grid with
 * one calculator field per listed case. factorFields maps each field to its case; calculatorField
 * uses it to route calculator answers, and factorChanged uses it to read the rows back into the
 * working copy. factorChanged drops factors of cases the library no longer holds and near-zero
 * factors, and triggers a repopulate only when the factors actually changed. mergeSuperCase merges
 * name, colour and each factor three ways, comparing the copy, the agreed copy and the entry.
 */
#include "FactorListPage.h"

#include "CalculatorField.h"
#include "LoadCaseLibrary.h"
#include "SingleEmitter.h"
#include "SuperLoadCase.h"
#include "TextExcerpt.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>

#include <cmath>

namespace {

// 2^-128: anything smaller is no factor at all.
const double smallestFactor = std::ldexp(1.0, -128);

bool sameFactors(const QMap<LoadCaseRef, double>& a, const QMap<LoadCaseRef, double>& b)
{
    if (a.size() != b.size())
        return false;
    // QMap iterates in key order, so stepping both maps together compares matching pairs, and the
    // size check keeps j within b. Because of the !(==) test, a NaN value never counts as the
    // same.
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j)
        if (i.key() != j.key() || !(i.value() == j.value()))
            return false;
    return true;
}

} // namespace

FactorListPage::FactorListPage(const UnitSystemRef& unitSystem, QWidget* parent, Qt::WindowFlags flags)
    : EditorPage(parent, flags), unitSystem(unitSystem)
{
}

void FactorListPage::setLibrary(const QSharedPointer<LoadCaseLibrary>& newLibrary)
{
    replaceLibrary(library, newLibrary);
}

QScrollArea* FactorListPage::createFactorArea()
{
    factorArea = new QScrollArea(this);
    factorArea->setFocusPolicy(Qt::NoFocus);
    // setWidgetResizable(true) lets the inner widget take the area's width.
    factorArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    factorArea->setFrameShape(QFrame::NoFrame);
    factorArea->setWidgetResizable(true);
    return factorArea;
}

void FactorListPage::rebuildFactorList()
{
    // The fields are children of the old inner widget, so the map is cleared before that widget is
    // deleted, leaving no keys that point at destroyed fields.
    factorFields.clear();
    delete factorArea->takeWidget();
    SuperLoadCase* copy = superCopy();
    // With no copy or no library, the area stays empty and no field is registered.
    if (!copy || !library)
        return;

    auto* inner = new QWidget;
    inner->setFocusPolicy(Qt::NoFocus);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(4);
    for (const LoadCaseRef& loadCase : listedCases()) {
        const int row = grid->rowCount();
        auto* name = new QLabel(excerpt(loadCase->name()), inner);
        // A name is never read as markup.
        name->setTextFormat(Qt::PlainText);
        grid->addWidget(name, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        // Each field starts from the working copy's factor, so a factor the user has typed
        // survives a rebuild.
        auto* field = new CalculatorField(copy->factorForLoadCase(loadCase), unitSystem, UnitSystem::Factor, inner);
        field->setMinimumWidth(64);
        field->setMaximumWidth(64);
        grid->addWidget(field, row, 1);
        factorFields.insert(field, loadCase);
        connectCalculatorField(field, QVariant::fromValue(loadCase));
        connect(field, &CalculatorField::ValueCalculated, this, &FactorListPage::factorChanged);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    factorArea->setWidget(inner);
    // After a rebuild, a request whose case is still listed goes to the new field, and otherwise
    // it lapses.
    checkCalculatorRequest();
}

CalculatorField* FactorListPage::calculatorField(const QVariant& item) const
{
    // QMap::key searches the values and returns null when no field shows the case.
    return factorFields.key(item.value<LoadCaseRef>());
}

QSet<LoadCaseRef> FactorListPage::heldCases() const
{
    if (!library)
        return {};
    const QList<LoadCaseRef> held =
        library->loadings() + library->autoCases() + library->swayCases() + library->combinations();
    // Building a set removes any case that appears in more than one list.
    return QSet<LoadCaseRef>(held.cbegin(), held.cend());
}

bool FactorListPage::mergeSuperCase(const SuperLoadCase& agreed, const SuperLoadCase& entry)
{
    SuperLoadCase* copy = superCopy();
    bool changed = false;
    // A name or colour the user edited is kept; otherwise the entry's value is taken.
    copy->setName(merged(copy->name(), agreed.name(), entry.name(), changed));
    copy->setColour(merged(copy->colour(), agreed.colour(), entry.colour(), changed));
    // A factor not held is none: each case's factor is a field of its own.
    const QMap<LoadCaseRef, double> mine = copy->factors();
    const QMap<LoadCaseRef, double> was = agreed.factors();
    const QMap<LoadCaseRef, double> now = entry.factors();
    const QSet<LoadCaseRef> held = heldCases();
    QMap<LoadCaseRef, double> factors = mine;
    bool factorsChanged = false;
    // Every key from all three maps is visited, so a case that only the entry added, or that only
    // the entry dropped, is merged too. For example, with mine {A:1}, was {A:1} and now {}, the
    // missing value reads as 0, merged returns 0, and A is removed.
    for (const QMap<LoadCaseRef, double>* map : {&mine, &was, &now})
        for (auto i = map->cbegin(); i != map->cend(); ++i) {
            // A case that has left the model takes no factor: what was typed
            // for it is no longer the user's edit, and handed on it would
            // bring the case back.
            double v = 0.0;
            if (library && !held.contains(i.key()))
                factorsChanged = factorsChanged || mine.contains(i.key());
            else
                v = merged(mine.value(i.key()), was.value(i.key()), now.value(i.key()), factorsChanged);
            // A factor of zero is no factor, so it is removed rather than stored.
            if (v == 0.0)
                factors.remove(i.key());
            else
                factors.insert(i.key(), v);
        }
    if (factorsChanged)
        copy->setFactors(factors);
    return changed || factorsChanged;
}

void FactorListPage::factorChanged()
{
    SuperLoadCase* copy = superCopy();
    if (!copy)
        return;
    // Factors of cases the list does not show stay while their case is in the
    // library; the shown rows replace theirs. A row can outlive its case
    // until the list is rebuilt: it no longer counts.
    const QSet<LoadCaseRef> held = heldCases();
    // Factors are rebuilt from scratch, so a case that has left the library loses its factor even
    // if a stale row still shows it.
    QMap<LoadCaseRef, double> factors;
    const QMap<LoadCaseRef, double> present = copy->factors();
    for (auto i = present.cbegin(); i != present.cend(); ++i)
        if (held.contains(i.key()))
            factors.insert(i.key(), i.value());
    for (auto i = factorFields.cbegin(); i != factorFields.cend(); ++i) {
        if (!held.contains(i.value()))
            continue;
        const double v = i.key()->valueAsSI();
        // Anything below 2^-128 in magnitude is removed. For example, 1e-40 is smaller than 2^-128
        // (about 2.9e-39), so it drops out as if zero had been typed.
        if (std::fabs(v) < smallestFactor)
            factors.remove(i.value());
        else
            factors.insert(i.value(), v);
    }
    // Returning early when nothing changed avoids a repopulate that would rebuild the grid under
    // the user's cursor.
    if (sameFactors(factors, copy->factors()))
        return;
    copy->setFactors(factors);
    emitter->trigger();
}
