/*
 * Tests small shared controls, mostly by reading their style sheets, signal spies and tool tips
 * rather than their pixels. Picker cells are checked for colours across the highlight, hover,
 * active and enabled states, for clicks, and for the borders a group of cells gets. Button bars,
 * action groups, the two confirmation controls, the colour picker's swatch geometry and the tool
 * menu grid are driven through their calls and checked through their signals. The last two tests
 * measure the CPU time of laying out very long names and check the tool tips of names that fit,
 * including right-to-left ones. Each test builds its own widgets, most of them on the stack.
 */
#include "ButtonBar.h"
#include "ColourPicker.h"
#include "ConfirmButtonDelegate.h"
#include "CpuTimeTesting.h"
#include "ExcerptTesting.h"
#include "NameButton.h"
#include "PickerCell.h"
#include "ProgrammaticActionGroup.h"
#include "ProgrammaticButtonGroup.h"
#include "PushConfirmButton.h"
#include "ToolMenu.h"
#include "WidgetTesting.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>

namespace {

// The colours a cell's style sheet paints: background, then text.
QString cellColours(PickerCell& cell, QEvent::Type mouse = QEvent::None)
{
    // Sending Enter or Leave makes the cell restyle as if hovered, without moving a real mouse.
    if (mouse != QEvent::None) {
        QEvent event(mouse);
        QApplication::sendEvent(&cell, &event);
    }
    const QString sheet = cell.styleSheet();
    // 17 is the length of "background-color:", so the slice starts at the colour and runs to the
    // first " border", which takes in the text colour too, as in "white; color:#000000;".
    const int from = sheet.indexOf(QLatin1String("background-color:")) + 17;
    return sheet.mid(from, sheet.indexOf(QLatin1String(" border"), from) - from);
}

} // namespace

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    void pickerCellStates();
    void pickerCellClicksAndFrames();
    void buttonAndActionGroups();
    void confirmations();
    void colourSwatches();
    void toolMenu();
    void longNamesCostWhatIsShown();
    void namesThatFitNeedNoToolTip();
};

void TestControls::pickerCellStates()
{
    PickerCell cell(PickerCell::standardPushButton(QStringLiteral("Add")), nullptr);
    QCOMPARE(cellColours(cell), QStringLiteral("white; color:#000000;"));
    cell.setHighlighted(true);
    // Highlighting paints the background yellow with black text.
    QCOMPARE(cellColours(cell), QStringLiteral("#ffdd00; color:black;"));
    // The mouse wins over the highlight while the cell is active.
    QCOMPARE(cellColours(cell, QEvent::Enter), QStringLiteral("#aa0000; color:white;"));
    // An inactive cell ignores the hover and shows the highlight again.
    cell.setActive(false);
    QCOMPARE(cellColours(cell), QStringLiteral("#ffdd00; color:black;"));
    // Becoming active again brings the hover colours back while the mouse is still inside.
    cell.setActive(true);
    QCOMPARE(cellColours(cell), QStringLiteral("#aa0000; color:white;"));
    cell.setEnabled(false);
    // Disabling the cell greys its text and drops both the hover and the highlight colours.
    QCOMPARE(cellColours(cell), QStringLiteral("white; color:#888888;"));
    cell.setEnabled(true);
    cell.setActive(false);
    cell.setHighlighted(false);
    QCOMPARE(cellColours(cell, QEvent::Leave), QStringLiteral("white; color:#000000;"));
    // With active off, entering leaves the plain colours in place.
    QCOMPARE(cellColours(cell, QEvent::Enter), QStringLiteral("white; color:#000000;"));
}

void TestControls::pickerCellClicksAndFrames()
{
    QWidget page;
    QList<PickerCell*> cells;
    for (int i = 0; i < 3; ++i)
        cells << new PickerCell(QStringLiteral("cell %1").arg(i), &page);
    // Clicked carries the cell itself, so one slot can serve many cells.
    QSignalSpy clicked(cells[1], &PickerCell::Clicked);
    QTest::mouseClick(cells[1], Qt::LeftButton);
    cells[1]->setActive(false);
    // An inactive cell emits nothing, so two clicks give one signal.
    QTest::mouseClick(cells[1], Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked[0][0].value<PickerCell*>(), cells[1]);

    // The top cell gets three sides and rounded top corners of 8, the middle cell three sides and
    // no rounding, and the bottom cell a full border with rounded bottom corners.
    PickerCell::setGroupBorders(cells);
    const QString sides = QStringLiteral("border-left:1px solid #aaaaaa; border-top:1px solid #aaaaaa; "
                                         "border-right:1px solid #aaaaaa; ");
    const QString corners = QStringLiteral("border-top-left-radius:%1px; border-top-right-radius:%1px; "
                                           "border-bottom-left-radius:%2px; border-bottom-right-radius:%2px;");
    QVERIFY(cells[0]->styleSheet().contains(sides + corners.arg(8).arg(0)));
    QVERIFY(cells[1]->styleSheet().contains(sides + QStringLiteral("border-radius:0px;")));
    QVERIFY(cells[2]->styleSheet().contains(QStringLiteral("border:1px solid #aaaaaa; ") + corners.arg(0).arg(8)));
    // A lone cell is both first and last, so it gets the full border and all four corners rounded.
    PickerCell::setGroupBorders({cells[0]});
    QVERIFY(cells[0]->styleSheet().contains(QStringLiteral("border:1px solid #aaaaaa; ") + corners.arg(8).arg(8)));
}

void TestControls::buttonAndActionGroups()
{
    ButtonBar bar({"One", "Two", "Three"}, {"first"}, nullptr);
    QSignalSpy clicked(&bar, &ButtonBar::buttonClicked);
    // Setting 1, 1 and 7 gives one signal, for index 1: setting an index that is already current,
    // or one past the three buttons, emits nothing.
    for (int index : {1, 1, 7})
        bar.setCurrentIndex(index);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked[0][0].toInt(), 1);
    // Only one tool tip was given, so the third button has none.
    QCOMPARE(bar.group()->button(2)->toolTip(), QString());
    ButtonBar single({"Only"}, {}, nullptr);
    // A lone button is rounded on both its left and its right.
    QVERIFY(single.group()->button(0)->styleSheet().contains(QStringLiteral(
        "border-top-left-radius:6px; border-bottom-left-radius:6px; border-top-right-radius:6px;")));

    ProgrammaticActionGroup actions(nullptr);
    for (int i = 0; i < 3; ++i)
        actions.addAction(QStringLiteral("action %1").arg(i))->setCheckable(true);
    QSignalSpy checked(&actions, &ProgrammaticActionGroup::checked);
    // Setting the index in code checks the action without emitting checked; only the trigger of
    // action 0 emits.
    actions.setCurrentIndex(2);
    QVERIFY(actions.actions()[2]->isChecked());
    actions.actions()[0]->trigger();
    QCOMPARE(checked.count(), 1);
    QCOMPARE(checked[0][0].toInt(), 0);
}

void TestControls::confirmations()
{
    QPushButton button;
    button.setCheckable(true);
    auto* delegate = new ConfirmButtonDelegate(&button);
    QSignalSpy confirmed(delegate, &ConfirmButtonDelegate::Confirmed);
    button.click();
    // The wait running out makes the next click a first click again.
    delegate->reset();
    button.click();
    // After the reset this click is a first click again, so the button is checked and waits for
    // confirmation.
    QVERIFY(button.isChecked());
    // The second click confirms once and unchecks the button.
    button.click();
    QCOMPARE(confirmed.count(), 1);
    QVERIFY(!button.isChecked());

    PushConfirmButton push(QStringLiteral("Delete"), nullptr, Qt::darkGray, Qt::red);
    push.resize(200, 30);
    push.show();
    // The presses below land on a shown, laid-out button.
    QVERIFY(QTest::qWaitForWindowExposed(&push, VARO_EXPOSE_TIMEOUT_MS));
    QSignalSpy pushed(&push, &PushConfirmButton::Confirmed);
    const QList<QLabel*> labels = push.findChildren<QLabel*>();
    for (int i = 0; i < 2; ++i) {
        // A second press on the caption waits again instead of confirming.
        QTest::mousePress(&push, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(push.isAskingForConfirmation());
    }
    // QTRY waits until the first label is visible; pressing its centre then confirms.
    QTRY_VERIFY(labels[0]->isVisible());
    QTest::mousePress(&push, Qt::LeftButton, {}, labels[0]->geometry().center());
    QCOMPARE(pushed.count(), 1);
    QVERIFY(!push.isAskingForConfirmation());
}

void TestControls::colourSwatches()
{
    ColourPicker picker(nullptr);
    picker.resize(100, 100);
    // A 100 by 100 picker leaves a 10 pixel margin around an 80 by 80 swatch area.
    QCOMPARE(picker.swatchArea(), QRect(10, 10, 80, 80));
    // Each of the 8 by 8 swatches has a 10 by 10 rect at 10 times its column and row.
    for (int column = 0; column < 8; ++column)
        for (int row = 0; row < 8; ++row)
            QCOMPARE(picker.rectOfSwatch(ColourPicker::colourOfSwatch(column, row)),
                     QRect(10 * column, 10 * row, 10, 10));
    QCOMPARE(ColourPicker::colourOfSwatch(5, 6), QColor(85, 170, 255));
    // A colour that is not a swatch colour shares the rect of the swatch 85, 170, 85.
    QCOMPARE(picker.rectOfSwatch(QColor(100, 200, 90)), picker.rectOfSwatch(QColor(85, 170, 85)));

    // Left of the swatches is column 0; the owner sets the colour.
    QSignalSpy changed(&picker, &ColourPicker::ColourChanged);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(2, 35));
    QCOMPARE(changed[0][0].value<QColor>(), QColor(0, 170, 0));
    // The click only emits ColourChanged; the picker's own colour stays white until its owner sets
    // it.
    QCOMPARE(picker.colour(), QColor(Qt::white));
}

void TestControls::toolMenu()
{
    QToolBar bar;
    ToolMenu menu(&bar, QPixmap(24, 24), nullptr);
    QAction target(nullptr);
    QSignalSpy triggered(&target, &QAction::triggered);
    QToolButton* first = menu.addButton(QIcon(), QStringLiteral("first"), &target, SLOT(trigger()));
    menu.addSpacer();
    // Setting column directly puts the next button in column 1.
    menu.column = 1;
    menu.addButton(QIcon(), QStringLiteral("side"), &target, SLOT(trigger()));
    auto* grid = static_cast<QGridLayout*>(menu.layout());
    // Column 0 holds the first button and the spacer, so its first spare cell is 2; column 1 holds
    // one button, so its first is 1.
    QCOMPARE(ToolMenu::findSpareCell(grid, 0), 2);
    QCOMPARE(ToolMenu::findSpareCell(grid, 1), 1);
    first->click();
    QCOMPARE(triggered.count(), 1);
}

// A name of a million letters costs the name button and the picker title what
// one of sixty thousand does, and a tool tip shows 300 of its letters.
void TestControls::longNamesCostWhatIsShown()
{
    // Sixteen times the letters: the same work, where laying out the whole
    // name would take 16 times as much.
    const int small = 62500, large = 16 * small;
    // The bound lies between the growth that constant work and linear work would show, so a cost
    // that grows with the whole name fails.
    const double bound = middleGrowth(small, large, Work::Constant, Work::Linear);
    for (const bool picker : {false, true}) {
        QString name, toolTip;
        // cpuTimeGrowth compares the thread CPU time the lambda reports at the two sizes.
        const double growth = cpuTimeGrowth(small, large, [&](int letters) {
            // The phrase is 22 letters, so letters / 22 + 1 copies always reach the count before
            // left() trims them; 62500 letters take 2841 copies, or 62502 letters.
            name = QStringLiteral("Wind on the long side ").repeated(letters / 22 + 1).left(letters);
            // Only building and showing the widget is timed, not making the name.
            const double before = threadCpuSeconds();
            const QScopedPointer<QWidget> widget(
                picker ? static_cast<QWidget*>(new PickerCell(PickerCell::Type1, name, "", nullptr))
                       : new NameButton(name, "Choose", nullptr));
            // At 200 pixels wide the name can't fit and has to be cut.
            widget->resize(200, widget->sizeHint().height());
            widget->show();
            toolTip = widget->toolTip();
            return threadCpuSeconds() - before;
        });
        QVERIFY2(growth < bound, qPrintable(QStringLiteral("%1 times, picker %2").arg(growth).arg(picker)));
        // The tool tip holds the name's first 300 letters followed by an ellipsis.
        QVERIFY(toolTip.contains(name.left(300) + QChar(0x2026)));
    }
}

// A name that fits needs no tool tip, also where it is written right to left
// or turns the direction of what follows, which it is shown apart from.
void TestControls::namesThatFitNeedNoToolTip()
{
    for (const QString& name : {QStringLiteral("Dead"), QStringLiteral("\u05DE\u05EA"), QStringLiteral("\u202EDead")}) {
        NameButton button(name, "Choose", nullptr);
        PickerCell cell(PickerCell::Type1, name, "", nullptr);
        for (QWidget* widget : {static_cast<QWidget*>(&button), static_cast<QWidget*>(&cell)}) {
            // Each widget gets its own size hint, so every name fits.
            widget->resize(widget->sizeHint());
            widget->show();
        }
        // The button's tool tip stays its action text, with no name added to it.
        QCOMPARE(button.toolTip(), QStringLiteral("Choose"));
        QVERIFY(cell.toolTip().isEmpty());
        // An empty fault means the shown text passes excerptFault's line check against the name.
        const QString fault = excerptFault(button.text(), name, TextExcerpt::line);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

VARO_WIDGET_TEST_MAIN(TestControls)

#include "tst_controls.moc"
