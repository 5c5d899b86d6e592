/*
 * Holds what every editor page shares: the top row, the remove button, following a library, the
 * follow-and-merge cycle and the routing of calculator answers. A library's Changed signal
 * triggers two coalescing emitters, one that repopulates and one that runs followEntry.
 * followEntry and applyEdits both go through catchUp, which lets go of an entry that has left the
 * model, reads the fields and merges the entry's changes; applyEdits then hands on the edits and
 * merges once more. Each calculator request is stamped with the page and the item and remembered,
 * and only an answer that matches it reaches a field.
 */
#include "EditorPage.h"

#include "Application.h"
#include "CalculatorField.h"
#include "NamedObject.h"
#include "PaintHelpers.h"
#include "PickerCell.h"
#include "SingleEmitter.h"
#include "ToolMenu.h"
#include "TreeLibrary_base.h"
#include "WholeTextKeeper.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

namespace {

QPixmap pixmapRemove()
{
    // The static local builds the cached pixmap on the first call, and every page after that
    // reuses it.
    static const iCachedPixmap _pixmapRemove(QStringLiteral(":/actionSelectionDelete.png"), 44);
    return _pixmapRemove();
}

} // namespace

void disconnectAllSignals(const QObject* a, const QObject* b)
{
    // Either side null returns without calling disconnect at all.
    if (!a || !b)
        return;
    QObject::disconnect(a, nullptr, b, nullptr);
    QObject::disconnect(b, nullptr, a, nullptr);
}

EditorPage::EditorPage(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), emitter(new SingleEmitter(this)), followEmitter(new SingleEmitter(this))
{
    // repopulate and followEntry are slots of the page, and followLibrary feeds both emitters from
    // the same Changed signal.
    connect(emitter, &SingleEmitter::triggered, this, &EditorPage::repopulate);
    connect(followEmitter, &SingleEmitter::triggered, this, &EditorPage::followEntry);
}

void EditorPage::setPageTitle(const QString& kind)
{
    setWindowTitle(QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), kind));
}

QHBoxLayout* EditorPage::createTopRow(bool withBackCell)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (withBackCell) {
        // backCell exists only on pages that ask for it, and writeBack emits GoBack only on those
        // pages.
        backCell = new PickerCell(PickerCell::Pixmap::back(), this);
        connect(backCell, &PickerCell::Clicked, this, &EditorPage::writeBack);
        row->addWidget(backCell, 0, Qt::AlignLeft);
    }
    row->addWidget(new QLabel(tr("Name"), this), 0, Qt::AlignLeft);
    nameEdit = new QLineEdit(this);
    row->addWidget(nameEdit, 1);
    // With the name field as focus proxy, focusing the page puts the cursor in the name.
    setFocusProxy(nameEdit);
    return row;
}

QToolButton* EditorPage::createRemoveButton()
{
    removeButton = ToolMenu::makeFixedSizeButton(QIcon(pixmapRemove()), QString(), nullptr);
    return removeButton;
}

void EditorPage::followLibrary(const TreeLibrary_base* previous, const TreeLibrary_base* next)
{
    // The page itself is disconnected as well, which also drops any connections a subclass made
    // between the page and the old library. Because the old library is disconnected before the new
    // one is connected, passing the same library as both previous and next leaves exactly one
    // connection of each kind.
    disconnectAllSignals(emitter, previous);
    disconnectAllSignals(followEmitter, previous);
    disconnectAllSignals(this, previous);
    if (!next)
        return;
    connect(next, &TreeLibrary_base::Changed, followEmitter, &SingleEmitter::trigger);
    connect(next, &TreeLibrary_base::Changed, emitter, &SingleEmitter::trigger);
}

bool EditorPage::catchUp()
{
    // With no entry there is nothing to read or merge, and applyEdits hands nothing on.
    if (!holdsEntry())
        return false;
    const bool held = entryInModel();
    if (!held && entryWasHeld) {
        // As the remove button would, less the removal; a page the user has
        // moved away from stays where it is.
        dropEntry();
        repopulate();
        // A page that has no stack as its parent always asks to go back.
        auto* stack = qobject_cast<QStackedWidget*>(parentWidget());
        if (!stack || stack->currentWidget() == this)
            emit GoBack();
        return false;
    }
    // An entry the model has not held yet is not dropped, and once the model holds it, leaving
    // counts as removal.
    entryWasHeld = held;
    readFields();
    if (mergeEntry())
        repopulate();
    return true;
}

void EditorPage::followEntry()
{
    catchUp();
}

void EditorPage::applyEdits()
{
    if (!catchUp())
        return;
    handOnEdits();
    // What was handed on is now the entry's: the page agrees with it.
    if (mergeEntry())
        repopulate();
}

void EditorPage::showText(QLineEdit* field, const QString& text)
{
    WholeTextKeeper::of(field)->setText(text);
}

QString EditorPage::fieldText(const QLineEdit* field)
{
    // Only a keeper that is a direct child of the field is used, so a keeper belonging to some
    // nested widget is never read.
    const auto* keeper = field->findChild<WholeTextKeeper*>(QString(), Qt::FindDirectChildrenOnly);
    return keeper ? keeper->text() : field->text();
}

void EditorPage::setAllEnabled(const QList<QWidget*>& controls, bool enabled)
{
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

QWidget* EditorPage::createFiller()
{
    return new QWidget(this);
}

void EditorPage::setRemoveable(bool removeable)
{
    // A page that never called createRemoveButton ignores this.
    if (!removeButton)
        return;
    removeButton->setEnabled(removeable);
    removeButton->setVisible(removeable);
}

void EditorPage::takeName(NamedObject* copy) const
{
    // simplified() trims the ends and collapses inner runs of whitespace, so "  Beam   A " becomes
    // "Beam A". An empty name or an unchanged name leaves the copy untouched, so it creates no
    // edit.
    const QString name = fieldText(nameEdit).simplified();
    if (!copy || name.isEmpty() || name == copy->name())
        return;
    copy->setName(name);
}

void EditorPage::writeBack()
{
    // The edits are applied before the page asks to go back, so they reach the owner while the
    // page still holds its entry.
    applyEdits();
    if (backCell)
        emit GoBack();
}

void EditorPage::connectCalculatorField(CalculatorField* field, const QVariant& item)
{
    connect(field, &CalculatorField::OpenCalculator, this,
            [this, item](double value, UnitSystem::Conversion conversion, const Matrix4x4& matrix,
                         const CalculatorReference& reference) {
                // The page names itself: two pages may offer the same item.
                CalculatorReference request = reference;
                // The whole reference, including the page pointer, is later compared with
                // calculatorRequest, so an answer carrying another page's stamp is ignored.
                request.insert(QStringLiteral("page"), QVariant::fromValue(static_cast<QObject*>(this)));
                request.insert(QStringLiteral("item"), item);
                calculatorRequest = request;
                // The receiver and slot travel with the signal, so the calculator's answer comes
                // back to calculationFinished on this page.
                emit OpenCalculator(value, conversion, matrix, request, this,
                                    SLOT(calculationFinished(const Vector4&, const CalculatorReference&)));
            });
}

CalculatorField* EditorPage::calculatorField(const QVariant&) const
{
    return nullptr;
}

void EditorPage::calculationFinished(const Vector4& result, const CalculatorReference& reference)
{
    // A lapsed request has closed the calculator; its answer is no one's.
    if (reference.isEmpty() || reference != calculatorRequest)
        return;
    // The request is cleared before the answer is delivered, so a second answer to the same
    // request is ignored. When no field shows the item, the answer is dropped.
    calculatorRequest.clear();
    if (CalculatorField* field = calculatorField(reference.value(QStringLiteral("item"))))
        field->calculationFinished(result, reference);
}

void EditorPage::checkCalculatorRequest(bool lapse)
{
    // Unless a lapse is forced, a request whose item is still shown by a field stays open.
    if (calculatorRequest.isEmpty() || (!lapse && calculatorField(calculatorRequest.value(QStringLiteral("item")))))
        return;
    const CalculatorReference lapsed = calculatorRequest;
    // The request is cleared before the signal is emitted, so a slot that calls back into the page
    // sees no open request.
    calculatorRequest.clear();
    emit CalculatorRequestLapsed(lapsed);
}

// A page minimised with its window is still shown when the window comes back.
void EditorPage::hideEvent(QHideEvent* event)
{
    // A hide that is not spontaneous, such as hide() or a stack moving to another page, lapses the
    // request.
    if (!event->spontaneous())
        checkCalculatorRequest(true);
    QWidget::hideEvent(event);
}

void EditorPage::showEvent(QShowEvent* event)
{
    // Geometry is restored only when the page is a window of its own.
    if (isWindow())
        Application::restoreWidgetGeometry(this, QString());
    // Repopulating on every show brings in changes that were made while the page was hidden.
    repopulate();
    QWidget::showEvent(event);
}

void EditorPage::closeEvent(QCloseEvent* event)
{
    if (isWindow())
        Application::saveWidgetGeometry(this, QString());
    event->accept();
}
