/*
 * Edits one material: its name and, through three calculator fields shown in the unit system's
 * units, its Young's modulus, shear modulus and density. Edits go to a copy of the entry. A
 * property edit is taken only while the copy stays a material the analysis accepts. handOnEdits
 * offers the copy to the model as a change. mergeEntry folds the page's edits and the entry's own
 * changes together against the last agreed state. Removing the entry signals the model and sends
 * the page back.
 */
#include "MaterialView.h"

#include "CalculatorField.h"
#include "FileLimits.h"
#include "Material.h"
#include "MaterialLibrary.h"
#include "SingleEmitter.h"
#include "UnitLabels.h"
#include "UserDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// Each field starts at zero until repopulate fills it from a copy.
MaterialView::MaterialView(const UnitSystemRef& unitSystem, QWidget* parent, Qt::WindowFlags flags)
    : EntryPage(parent, flags), unitSystem(unitSystem),
      youngsModulusField(new CalculatorField(0.0, unitSystem, UnitSystem::YoungsModulus)),
      shearModulusField(new CalculatorField(0.0, unitSystem, UnitSystem::ShearModulus)),
      densityField(new CalculatorField(0.0, unitSystem, UnitSystem::Density))
{
    setPageTitle(tr("Material"));
    auto* properties = new QGridLayout;
    properties->setContentsMargins(0, 0, 0, 0);
    properties->setSpacing(8);
    const QList<QPair<CalculatorField*, UnitSystem::Conversion>> rows{
        {youngsModulusField, UnitSystem::YoungsModulus},
        {shearModulusField, UnitSystem::ShearModulus},
        {densityField, UnitSystem::Density}};
    // Row r holds the label, field and units of rows[r], and r is also the item given to
    // connectCalculatorField. calculatorField maps that item back through its own list, so the two
    // orders must match.
    for (int row = 0; row < rows.size(); ++row) {
        properties->addWidget(new NomenclatureLabel(unitSystem, rows[row].second, this), row, 0);
        properties->addWidget(rows[row].first, row, 1);
        properties->addWidget(new UnitsLabel(unitSystem, rows[row].second, this), row, 2);
        connectCalculatorField(rows[row].first, row);
        // Each value a field calculates goes straight to propertiesChanged, so an accepted
        // calculation changes the copy at once.
        connect(rows[row].first, &CalculatorField::ValueCalculated, this, &MaterialView::propertiesChanged);
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(8);
    grid->addLayout(createTopRow(false), 0, 0, 1, 2);
    grid->addLayout(properties, 1, 0);
    grid->addWidget(createRemoveButton(), 1, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(createFiller(), 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);

    connect(nameEdit, &QLineEdit::textEdited, this, &MaterialView::nameChanged);
    connect(removeButton, &QToolButton::clicked, this, &MaterialView::remove);
    // The fields show their values anew in the new units; without a material
    // they keep the values they hold.
    connect(unitSystem.data(), &UnitSystem::UnitSystemChanged, this, [this] {
        for (CalculatorField* field : {youngsModulusField, shearModulusField, densityField})
            field->updateText();
        repopulate();
    });
    // With no entry yet, this leaves the name edit disabled and empty.
    repopulate();
}

// The item is a row index as the constructor passed it: 0 Young's modulus, 1 shear modulus, 2
// density. An index out of range gives nullptr through QList::value, as does a page without a
// copy.
CalculatorField* MaterialView::calculatorField(const QVariant& item) const
{
    const QList<CalculatorField*> fields{youngsModulusField, shearModulusField, densityField};
    return copy ? fields.value(item.toInt()) : nullptr;
}

void MaterialView::setMaterial(const MaterialRef& material)
{
    // With no library set, the page stays enabled for any material; otherwise it is enabled only
    // when the target is found under the root's second subnode.
    takeEntry(material);
    // Only custom materials may change.
    setEnabled(!library || library->findItemByValue(MaterialLibrary::subnodeItem(library->root(), 1), target));
}

void MaterialView::setLibrary(const QSharedPointer<MaterialLibrary>& newLibrary)
{
    replaceLibrary(library, newLibrary);
}

void MaterialView::repopulate()
{
    // Without a copy only the name edit is emptied; the three fields keep the values they show.
    nameEdit->setEnabled(copy != nullptr);
    if (!copy) {
        nameEdit->clear();
        return;
    }
    showText(nameEdit, copy->name());
    densityField->setValueAsSI(copy->density());
    youngsModulusField->setValueAsSI(copy->youngsModulus());
    shearModulusField->setValueAsSI(copy->shearModulus());
}

void MaterialView::nameChanged()
{
    // A name that only differs by its spaces and breaks is no edit: a file's
    // may have runs of them.
    const QString name = fieldText(nameEdit).simplified();
    // For example, "Steel  S235" against "Steel S235" is no change. An edit replaces every name
    // the copy had with this single one.
    if (copy && name != copy->name().simplified())
        copy->setNames({name});
}

void MaterialView::propertiesChanged()
{
    if (!copy)
        return;
    // The edited material carries only the three field values, with no names and a last value of
    // zero.
    const Material edited(QStringList(), youngsModulusField->valueAsSI(), shearModulusField->valueAsSI(),
                          densityField->valueAsSI(), 0.0);
    // A material that members may use must stay one the analysis accepts; a
    // new one, all zero, is filled in one property at a time.
    if (copy->isValid() && !edited.isValid()) {
        // repopulate puts the copy's kept values back into all three fields, so the refused value
        // leaves the field too.
        UserDialogs::information(this, refusalText(copy->name(), edited));
        repopulate();
        return;
    }
    copy->setPropertiesOnly(edited);
    emitter->trigger();
}

// Names the first rule the edited values break, checked in the order density, Young's modulus,
// shear modulus; the shear rule is given once the first two hold. The negated comparisons also
// count NaN as breaking a rule. Example: with a density of 7850 and E of 0, the density test
// passes and the Young's modulus rule is named.
QString MaterialView::refusalText(const QString& name, const Material& edited)
{
    QString rule;
    if (!(edited.density() >= Material::minimumDensity))
        rule = tr("its density must be at least %1 kg/m³").arg(Material::minimumDensity);
    else if (!(edited.youngsModulus() >= Material::minimumYoungsModulus))
        rule = tr("its Young's modulus E must be at least %1 Pa").arg(Material::minimumYoungsModulus);
    else
        rule = tr("its shear modulus G must be at least a third of its Young's modulus E (3G ≥ E, a Poisson's "
                  "ratio of at most 0.5)");
    return tr("The material %1 keeps its properties: %2.").arg(quotedForMessage(name), rule);
}

bool MaterialView::entryInModel() const
{
    return heldBy(library, target);
}

// An emptied name is a change here, so a field cleared without typing counts.
void MaterialView::readFields()
{
    nameChanged();
}

bool MaterialView::mergeEntry()
{
    // changed is shared by all five merges, so the result is true if any one of them reports a
    // change.
    bool changed = false;
    copy->setNames(merged(copy->names(), agreed->names(), target->names(), changed));
    copy->setYoungsModulus(merged(copy->youngsModulus(), agreed->youngsModulus(), target->youngsModulus(), changed));
    copy->setShearModulus(merged(copy->shearModulus(), agreed->shearModulus(), target->shearModulus(), changed));
    copy->setDensity(merged(copy->density(), agreed->density(), target->density(), changed));
    copy->setCte(merged(copy->cte(), agreed->cte(), target->cte(), changed));
    agree();
    return changed;
}

void MaterialView::handOnEdits()
{
    // Names are compared as well as the materials. A disabled page hands on nothing.
    if (isEnabled() && (copy->names() != target->names() || *copy != *target))
        emit MaterialChanged(target, copy);
}

void MaterialView::widgetClosing(const QWidget* widget)
{
    // Only this page's own closing writes back.
    if (widget == this)
        writeBack();
}

void MaterialView::remove()
{
    // The page lets the entry go itself: following the model's removal
    // must not send it back a second time.
    entryWasHeld = false;
    // The target is cleared only after the signal, so receivers still see which material went.
    emit MaterialRemoved(target);
    target.clear();
    emit GoBack();
}
