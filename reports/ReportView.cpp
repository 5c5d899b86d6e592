/*
 * Builds the reports window as a three-pane splitter: a palette of chapter and load-case tiles,
 * the layout pane with an add button and a waste bin, and a ReportPreview. Tiles share tileGroup,
 * whose hidden default button is clicked to deselect every tile, and previewMapper routes a tile
 * widget to setPreviewReport. The preview paints 3D pictures through a hidden StructureView with
 * its own render state. Each preview is a new ReportLayout built from the current state and
 * camera. Changes to the document, state, units and camera all pass through delayedUpdatePreview,
 * which uses 200 ms timers to wait for quiet before rebuilding that layout.
 */
#include "ReportView.h"

#include "Application.h"
#include "CurrentState.h"
#include "DocumentConnections.h"
#include "DocumentModel.h"
#include "Group.h"
#include "LoadCase.h"
#include "ReportButton.h"
#include "ReportModel.h"
#include "ReportPreview.h"
#include "StructureView.h"
#include "TextExcerpt.h"
#include "ToolMenu.h"
#include "UnitSystem.h"
#include "ViewPoint.h"
#include "VisualConstants.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalMapper>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Registered below as a visual-constants initialiser. ReportArea and LoadCaseArea keep a %1 in
// their top margin, which must be replaced before the sheet is used.
void setVisualConstants()
{
    ReportView::Colour::ButtonInput = QColor(143, 188, 143);
    ReportView::Colour::ButtonLoadCase = QColor(176, 196, 222);
    ReportView::Colour::ButtonReport = QColor(255, 255, 255);
    ReportView::Colour::ButtonResults = QColor(205, 92, 92);
    ReportView::StyleSheet::TitleBar = QStringLiteral(
        "QFrame { min-height:40px; background-color:#dddddd; color:black; border-bottom:1px solid black; }");
    ReportView::StyleSheet::TitleBarLabel =
        QStringLiteral("QLabel { background-color:none; color:black; border:none; padding:0px; margin:0px; }");
    ReportView::StyleSheet::Subtitle = QStringLiteral(
        "QLabel { font-size:10px; background-color:white; color:black; padding:0px 12px 0px 0px; }");
    ReportView::StyleSheet::WasteBinButton = QStringLiteral(
        "QToolButton { background-color:white; icon-size:44px; width:48px; height:48px; padding:2px 2px 2px 2px; "
        "border:none; } QToolButton:hover { border:2px solid #aaaaaa; border-radius:8px; }");
    ReportView::StyleSheet::ReportArea = QStringLiteral(
        "QWidget { background-color:#dddddd; border:2px solid black; border-radius:12px; padding:0px; "
        "margin-top:%1px; margin-bottom:0px; margin-left:0px; margin-right:0px; }");
    ReportView::StyleSheet::LoadCaseArea = QStringLiteral(
        "QWidget { background-color:rgb(240,248,255); border:2px solid black; border-radius:12px; padding:0px; "
        "margin-top:%1px; margin-bottom:0px; margin-left:0px; margin-right:0px; }");
}

// The comma operator runs the registration during static initialisation; the bool exists only to
// hold that side effect.
const bool visualConstantsRegistered = (addVisualConstantsInitialiser(setVisualConstants), true);

// Panes scroll only vertically; their contents are fitted to the pane's width.
QScrollArea* makePaneScrollArea()
{
    auto* area = new QScrollArea;
    area->setStyleSheet(QStringLiteral("QScrollArea { background-color:white; border:none; }"));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return area;
}

// A button at the right end of a pane's title bar, keeping its own size.
QToolButton* makeTitleBarButton(const QString& path, const QString& name)
{
    // Scaling keeps the aspect ratio, and the icon size is set to the pixmap's size so the button
    // does not shrink it.
    const QPixmap pixmap = QPixmap(path).scaledToHeight(32, Qt::SmoothTransformation);
    QToolButton* button = ToolMenu::makeButton(QIcon(pixmap), QString(), nullptr);
    button->setIconSize(pixmap.size());
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

// These are default-constructed, as invalid colours and empty strings, until setVisualConstants
// runs.
QColor ReportView::Colour::ButtonInput;
QColor ReportView::Colour::ButtonLoadCase;
QColor ReportView::Colour::ButtonReport;
QColor ReportView::Colour::ButtonResults;
QString ReportView::StyleSheet::TitleBar;
QString ReportView::StyleSheet::TitleBarLabel;
QString ReportView::StyleSheet::Subtitle;
QString ReportView::StyleSheet::WasteBinButton;
QString ReportView::StyleSheet::ReportArea;
QString ReportView::StyleSheet::LoadCaseArea;

ReportView::ReportView(const QSharedPointer<UnitSystem>& unitSystem, const QSharedPointer<CurrentState>& currentState,
                       QWidget* parent, Qt::WindowFlags flags)
    : QSplitter(Qt::Horizontal, parent), currentState(currentState), unitSystem(unitSystem)
{
    setWindowFlags(flags);
    setWindowTitle(tr("%1 Reports").arg(QCoreApplication::applicationName()));
    // The render state is separate from the user's state: solid, full-weight geometry with no
    // selection box, so report pictures do not follow the user's display settings.
    const QSharedPointer<CurrentState> renderState(new CurrentState);
    renderState->enableRenderSolid(true);
    renderState->enableLightWeight(false);
    renderState->removeSelectionBox();
    renderState->setMode(CurrentState::Geometry);
    // Hidden because it only captures pictures for the preview, starting from a fresh camera.
    structureView.reset(new StructureView(unitSystem, renderState, nullptr));
    structureView->hide();
    structureView->setViewPoint(ViewPointRef(new ViewPoint));

    tileGroup = new QButtonGroup(this);
    // A hidden, checkable member of the exclusive group; clicking it unchecks whichever tile was
    // checked.
    defaultButton = new QPushButton(this);
    defaultButton->hide();
    defaultButton->setFlat(true);
    defaultButton->setCheckable(true);
    tileGroup->addButton(defaultButton);
    previewMapper = new QSignalMapper(this);

    createItemPane();
    createLayoutPane();
    createPreviewPane();
    // Only the preview pane takes extra width, and setChildrenCollapsible(false) keeps any pane
    // from being dragged shut.
    setStretchFactor(0, 0);
    setStretchFactor(1, 0);
    setStretchFactor(2, 1);
    setChildrenCollapsible(false);

    // While hidden, the panes are left empty; showEvent fills them.
    if (isVisible()) {
        populateItemView();
        populateReportView();
        defaultButton->click();
    }

    connect(tileGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ReportView::updateWasteBin);
    if (currentState) {
        connect(currentState.data(), &CurrentState::LoadCaseHasChanged, this, &ReportView::delayedUpdatePreview);
        connect(currentState.data(), &CurrentState::GroupHasChanged, this, &ReportView::delayedUpdatePreview);
    }
    connect(previewMapper, &QSignalMapper::mappedWidget, this,
            QOverload<QWidget*>::of(&ReportView::setPreviewReport));
    if (unitSystem)
        connect(unitSystem.data(), &UnitSystem::UnitSystemChanged, this, &ReportView::delayedUpdatePreview);
    // Queued, so that updatePrinters runs from the event loop rather than inside the emitter.
    if (auto* application = qobject_cast<Application*>(QCoreApplication::instance()))
        connect(application, &Application::PrintersEnumerated, this, &ReportView::updatePrinters,
                Qt::QueuedConnection);
    // Printers enumerated before this window existed send no signal, so they are taken up now.
    if (Application::_printersHaveBeenEnumerated)
        updatePrinters();
}

ReportView::~ReportView() = default;

QSize ReportView::sizeHint() const
{
    return QSize(672, 384);
}

QLabel* ReportView::makeTitle(const QString& text) const
{
    auto* label = new QLabel(text);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(StyleSheet::TitleBarLabel);
    return label;
}

QLabel* ReportView::makeSubtitle(const QString& text) const
{
    auto* label = new QLabel(text);
    label->setStyleSheet(StyleSheet::Subtitle);
    return label;
}

QWidget* ReportView::makeTitleBar(const QMargins& margins) const
{
    auto* bar = new QFrame;
    bar->setStyleSheet(StyleSheet::TitleBar);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(margins);
    layout->setSpacing(4);
    return bar;
}

void ReportView::createItemPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = makeTitleBar(QMargins(0, 0, 0, 0));
    bar->layout()->addWidget(makeTitle(tr("Items available")));
    layout->addWidget(bar);
    itemScrollArea = makePaneScrollArea();
    followScrolling(itemScrollArea);
    layout->addWidget(itemScrollArea, 1);
    pane->setMinimumWidth(128);
    addWidget(pane);
}

void ReportView::createLayoutPane()
{
    auto* pane = new QWidget;
    auto* grid = new QGridLayout(pane);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QWidget* bar = makeTitleBar(QMargins(4, 0, 8, 0));
    bar->layout()->addWidget(makeTitle(tr("Layout")));
    QToolButton* addButton = makeTitleBarButton(QStringLiteral(":/buttonAdd2.png"), QStringLiteral("ButtonAddReport"));
    addButton->setToolTip(tr("Add new report"));
    connect(addButton, &QToolButton::clicked, this, &ReportView::addReport);
    bar->layout()->addWidget(addButton);
    // The title bar spans both grid columns, and the scroll area spans rows 1 and 2. The waste bin
    // in row 2, column 1 therefore sits over the scroll area's bottom-right corner.
    grid->addWidget(bar, 0, 0, 1, 2);

    layoutScrollArea = makePaneScrollArea();
    followScrolling(layoutScrollArea);
    grid->addWidget(layoutScrollArea, 1, 0, 2, 2);
    wasteBinButton = ToolMenu::makeButton(QIcon(QStringLiteral(":/actionSelectionDelete.png")), QString(), nullptr);
    wasteBinButton->hide();
    wasteBinButton->setObjectName(QStringLiteral("ButtonDeleteReportItem"));
    wasteBinButton->setStyleSheet(StyleSheet::WasteBinButton);
    connect(wasteBinButton, &QToolButton::clicked, this, &ReportView::deleteItem);
    grid->addWidget(wasteBinButton, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    pane->setMinimumWidth(192);
    addWidget(pane);
}

void ReportView::createPreviewPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = makeTitleBar(QMargins(4, 0, 16, 0));
    bar->layout()->addWidget(makeTitle(tr("Preview")));
    printButton = makeTitleBarButton(QStringLiteral(":/buttonPrint.png"), QStringLiteral("ReportPrint"));
    // Hidden until setPreviewReport shows a report, and disabled until then.
    printButton->hide();
    printButton->setEnabled(false);
    connect(printButton, &QToolButton::clicked, this, &ReportView::printReport);
    bar->layout()->addWidget(printButton);
    layout->addWidget(bar);

    preview = new ReportPreview(unitSystem, structureView);
    preview->setObjectName(QStringLiteral("Preview"));
    preview->setStyleSheet(QStringLiteral("QScrollArea { background-color:#444444; border:none; }"));
    // 504x720 points at 72 dpi is a 7 by 10 inch page.
    preview->setPageSize(QSize(504, 720), 72);
    layout->addWidget(preview, 1);
    pane->setMinimumWidth(256);
    addWidget(pane);
}

void ReportView::populateItemView()
{
    auto* palette = new QWidget;
    palette->setStyleSheet(QStringLiteral("QWidget { background-color:white; border:none; }"));
    auto* grid = new QGridLayout(palette);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    const auto section = [&](const QString& text, int row) {
        QLabel* label = makeSubtitle(text);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignBottom);
        grid->addWidget(label, row, 0, 1, 3);
    };
    const auto chapters = [&](const QStringList& codes, int row) {
        // Codes that makeChapterButton does not know return null, and they leave an empty cell.
        for (int column = 0; column < codes.size(); ++column)
            if (ReportButton* tile = makeChapterButton(codes[column], nullptr))
                grid->addWidget(tile, row, column, Qt::AlignCenter);
    };
    section(tr("Geometry & Loading"), 0);
    chapters({Report::ChapterGroupCover, Report::ChapterNodeInput, Report::ChapterMemberInput}, 1);
    chapters({Report::ChapterLoadInput}, 2);
    section(tr("Results"), 3);
    chapters({Report::ChapterNodeGraphicalResults, Report::ChapterMemberGraphicalResults,
              Report::ChapterLoadCaseCover},
             4);
    // The old load-case tile column is dropped before the palette is rebuilt, and the pointer is
    // cleared so no stale widget is kept.
    dropTileColumns(itemScrollArea);
    loadCaseColumn = nullptr;
    if (documentModel) {
        section(tr("Loadcases"), 5);
        const QList<LoadCaseRef> used = documentModel->usedLoadCases();
        if (!used.isEmpty()) {
            // A row of the grid each, as wide as its three columns and spaced alike.
            loadCaseColumn = new QWidget;
            loadCaseColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            loadCaseColumn->installEventFilter(this);
            const int spacing = grid->verticalSpacing();
            const TileColumn& column =
                addTileColumn(itemScrollArea, loadCaseColumn, used, ReportRef(), QRect(), spacing);
            // Every tile but the last is followed by one spacing: with 3 load cases, a pitch of 40
            // and a spacing of 4, the height is 116.
            loadCaseColumn->setFixedHeight(used.size() * column.pitch - spacing);
            grid->addWidget(loadCaseColumn, 6, 0, 1, 3);
        }
    }
    palette->setObjectName(QStringLiteral("ItemView"));
    palette->setFocusPolicy(Qt::NoFocus);
    palette->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Replacing the palette keeps the pane's scroll position.
    setPaneWidget(itemScrollArea, palette, false);
    makeTilesInView(itemScrollArea);
}

void ReportView::setPaneWidget(QScrollArea* area, QWidget* widget, bool resizable)
{
    const int scrolled = area->verticalScrollBar()->value();
    // setWidget can change the scroll range and value, so the saved value is put back afterwards.
    area->setWidget(widget);
    area->setWidgetResizable(resizable);
    area->verticalScrollBar()->setValue(scrolled);
}

ReportButton* ReportView::makeChapterButton(const QString& code, QWidget* parent)
{
    // The rows hold references to the static codes and colours, so the colour in use when the call
    // runs is the one taken.
    struct Look
    {
        const QString& code;
        QPixmap (*picture)();
        const QColor& colour;
    };
    const Look looks[] = {
        {Report::ChapterGroupCover, ReportButton::Pixmap::loadCaseCover, Colour::ButtonInput},
        {Report::ChapterLoadInput, ReportButton::Pixmap::loadInput, Colour::ButtonInput},
        {Report::ChapterNodeInput, ReportButton::Pixmap::nodeInput, Colour::ButtonInput},
        {Report::ChapterMemberInput, ReportButton::Pixmap::memberInput, Colour::ButtonInput},
        {Report::ChapterLoadCaseCover, ReportButton::Pixmap::loadCaseCover, Colour::ButtonResults},
        {Report::ChapterMemberGraphicalResults, ReportButton::Pixmap::memberResults, Colour::ButtonResults},
        {Report::ChapterNodeGraphicalResults, ReportButton::Pixmap::nodeResults, Colour::ButtonResults},
    };
    for (const Look& look : looks)
        if (look.code == code) {
            auto* tile = new ReportButton(look.picture(), look.colour, parent);
            tile->setObjectName(code);
            tile->chapter = code;
            addTile(tile);
            return tile;
        }
    // Unknown codes make no tile.
    return nullptr;
}

ReportButton* ReportView::makeLoadCaseButton(const LoadCaseRef& loadCase, QWidget* parent)
{
    // The label is a shortened excerpt of the name; the object name keeps the full name.
    auto* tile = new ReportButton(excerpt(loadCase->name()), Colour::ButtonLoadCase, parent);
    tile->setObjectName(loadCase->name());
    tile->loadCase = loadCase;
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addTile(tile);
    return tile;
}

void ReportView::deselectAllButtons()
{
    defaultButton->click();
}

void ReportView::repopulate()
{
    const ReportLayoutRef shown = preview->reportLayout();
    // A previewed report that is no longer in the document is cleared even while hidden, so the
    // preview never paints a deleted report.
    if (shown && documentModel && !documentModel->reportModel()->reports().contains(shown->report))
        clearPreviewReport();
    if (!isVisible())
        return;
    populateItemView();
    populateReportView();
    defaultButton->click();
}

void ReportView::setPreviewReport(ReportRef report)
{
    // A report the document no longer holds is not previewed.
    const bool held = report && documentModel && documentModel->reportModel()->reports().contains(report);
    // Without a camera, even a held report falls through to clearing the preview.
    if (held && viewPoint) {
        // The layout is built from its own state and camera, so the live state and camera are not
        // shared with the render. Their later changes come back through delayedUpdatePreview as a
        // rebuild.
        const QSharedPointer<CurrentState> state(currentState ? new CurrentState(*currentState, nullptr)
                                                              : new CurrentState);
        const QSharedPointer<ViewPoint> camera(new ViewPoint(*viewPoint));
        const ReportLayoutRef layout(new ReportLayout(documentModel, state, camera, report));
        preview->setReportLayout(layout);
        // The layout reports model changes made after it began, and they schedule a rebuild.
        connect(layout.data(), &ReportLayout::ModelChangedSinceBegin, this, &ReportView::delayedUpdatePreview);
        // The pages in view now, the rest as they are scrolled to or printed.
        layout->beginLayout();
        preview->layoutPagesInView();
        printButton->show();
    } else {
        preview->setReportLayout(ReportLayoutRef());
        // Clears cached images and resets the scroll range to empty.
        preview->regenerate();
        printButton->hide();
    }
}

void ReportView::setPreviewReport(QWidget* tile)
{
    auto* button = qobject_cast<ReportButton*>(tile);
    // Anything but a ReportButton clears the preview.
    setPreviewReport(button ? button->report : ReportRef());
}

void ReportView::clearPreviewReport()
{
    setPreviewReport(ReportRef());
}

void ReportView::delayedUpdatePreview()
{
    if (!isVisible())
        return;
    // The first change arms a 200 ms timer marked clean, and later changes only mark it dirty.
    // With changes at 0, 50 and 300 ms, the timer at 200 re-arms and the change at 300 dirties it
    // again. The timer at 400 re-arms again, and the rebuild happens at 600.
    if (!previewArmed) {
        previewClean = previewArmed = true;
        QTimer::singleShot(200, this, &ReportView::updatePreview);
    } else {
        previewClean = false;
    }
}

void ReportView::updatePreview()
{
    // Read before the flags are reset, since re-arming below sets them again.
    const bool clean = previewClean;
    previewClean = previewArmed = false;
    if (!isVisible())
        return;
    if (clean) {
        const ReportLayoutRef layout = preview->reportLayout();
        // Rebuilding through setPreviewReport checks again that the document still holds the
        // report.
        if (layout && layout->report)
            setPreviewReport(layout->report);
    } else {
        previewClean = previewArmed = true;
        QTimer::singleShot(200, this, &ReportView::updatePreview);
    }
}

void ReportView::setDocumentModel(QSharedPointer<DocumentModel> document)
{
    // The old layout is released before the old document is let go.
    clearPreviewReport();
    disconnectFromDocument(this, documentModel.data());
    documentModel = document;
    if (documentModel)
        structureView->setDocumentModel(documentModel);
    else
        structureView->clearDocumentModel();
    if (isVisible()) {
        populateItemView();
        populateReportView();
        defaultButton->click();
    }
    if (!documentModel)
        return;
    DocumentModel* d = documentModel.data();
    // Slots run in connection order, so the tiles are repopulated before a preview update is
    // scheduled.
    connect(d, &DocumentModel::ReportsHaveChanged, this, &ReportView::repopulate);
    connect(d, &DocumentModel::ReportsHaveChanged, this, &ReportView::delayedUpdatePreview);
    connect(d, &DocumentModel::StructureHasChanged, this, &ReportView::repopulate);
    connect(d, &DocumentModel::StructureHasChanged, this, &ReportView::delayedUpdatePreview);
    connect(d, &DocumentModel::SelectionHasChanged, this, &ReportView::delayedUpdatePreview);
    connect(d, &DocumentModel::TitlesHaveChanged, this, &ReportView::delayedUpdatePreview);
}

void ReportView::clearDocumentModel()
{
    setDocumentModel(QSharedPointer<DocumentModel>());
    structureView->clearDocumentModel();
}

void ReportView::setViewPoint(QSharedPointer<ViewPoint> camera)
{
    if (viewPoint) {
        // Both directions are disconnected, so the old camera no longer schedules updates.
        disconnect(viewPoint.data(), nullptr, this, nullptr);
        disconnect(this, nullptr, viewPoint.data(), nullptr);
    }
    viewPoint = camera;
    if (viewPoint)
        connect(viewPoint.data(), &ViewPoint::ViewPointHasChanged, this, &ReportView::delayedUpdatePreview);
}

void ReportView::clearViewPoint()
{
    setViewPoint(QSharedPointer<ViewPoint>());
}

// Tiles first, so that a window opening without stored geometry is sized to them.
void ReportView::showEvent(QShowEvent* event)
{
    if (isVisible()) {
        populateItemView();
        populateReportView();
        defaultButton->click();
    }
    // Geometry is restored only for a top-level window; an embedded view is sized by its parent.
    if (isWindow())
        Application::restoreWidgetGeometry(this, QString());
    QSplitter::showEvent(event);
}

void ReportView::closeEvent(QCloseEvent* event)
{
    // The job paints from this window's layout and printers.
    if (printing) {
        // Closing is refused while a print job runs.
        event->ignore();
        return;
    }
    if (isWindow())
        Application::saveWidgetGeometry(this, QString());
    // Dropping the preview releases the layout and any pending render references.
    setPreviewReport(ReportRef());
    event->accept();
}
