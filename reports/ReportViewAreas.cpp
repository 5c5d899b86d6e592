// The reports as framed areas of tiles, and editing them by clicks.

#include "ReportView.h"

#include "DocumentModel.h"
#include "EditingActions.h"
#include "ReportButton.h"
#include "ReportModel.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalMapper>
#include <QToolButton>
#include <QVBoxLayout>

void ReportView::populateReportView()
{
    // The maps and tile columns point at the old pane's areas and blocks, so they are emptied
    // first; otherwise a click or a delete could look up an area that is no longer shown.
    dropTileColumns(layoutScrollArea);
    reportOfBlock.clear();
    blockOfArea.clear();
    itemOfArea.clear();
    reportAreas.clear();
    auto* pane = new QWidget;
    pane->setStyleSheet(QStringLiteral("QWidget { background-color:white; border:none; }"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 8, 8, 16);
    layout->setSpacing(8);
    // With no document the pane stays empty and reportAreas stays empty, so mousePressEvent then
    // inserts nothing.
    if (documentModel)
        for (const ReportRef& report : documentModel->reportModel()->reports())
            layout->addWidget(makeReportArea(report, report->rootBlock()));
    pane->setObjectName(QStringLiteral("FormatView"));
    pane->setFocusPolicy(Qt::NoFocus);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPaneWidget(layoutScrollArea, pane, true);
    // Load-case tiles are made only near the view, so the rows now visible are made once the new
    // pane is set.
    makeTilesInView(layoutScrollArea);
}

// Builds one framed area for a block and, through recursion, one for each nested load-case block.
// An area is appended to reportAreas only after its nested areas, so inner areas always come
// before the areas that hold them.
QWidget* ReportView::makeReportArea(const ReportRef& report, const Report::ReportBlockRef& block)
{
    auto* area = new QWidget;
    area->setMinimumSize(160, 64);
    auto* layout = new QVBoxLayout(area);
    int y = 0;
    QString sheet;
    if (block->loadCaseMarker()) {
        sheet = StyleSheet::LoadCaseArea;
        // The column's height is its pitch times its rows: with rows 32 high, spacing 0 and three
        // load cases, y is 96.
        y = addTileColumn(layoutScrollArea, area, block->loadCases(), report, QRect(12, 0, 128, 32), 0).pitch
            * block->loadCases().size();
    } else {
        sheet = StyleSheet::ReportArea;
        auto* reportTile = new ReportButton(tr("Report"), Colour::ButtonReport, area);
        reportTile->setObjectName(QStringLiteral("Report"));
        reportTile->report = report;
        reportTile->setGeometry(12, 0, 64, 32);
        addTile(reportTile);
        y = 32;
        // An empty report shows its Report tile alone; otherwise the Report and preview tiles are
        // drawn with shared borders as one joined tile.
        if (!block->isEmpty()) {
            reportTile->setBorderEdges(true, true, false, true);
            reportTile->setBorderCorners(true, false, true, false);
            auto* previewTile = new ReportButton(ReportButton::Pixmap::preview(), Colour::ButtonReport, area);
            previewTile->setObjectName(QStringLiteral("OpenPreview"));
            previewTile->setCheckable(false);
            previewTile->setToolTip(tr("Preview report"));
            previewTile->report = report;
            previewTile->setGeometry(76, 0, 32, 32);
            previewTile->setBorderCorners(false, true, false, true);
            // The mapper is given the tile itself, so its receiver can read the tile's report.
            previewMapper->setMapping(previewTile, previewTile);
            connect(previewTile, &QPushButton::clicked, previewMapper, QOverload<>::of(&QSignalMapper::map));
        }
    }
    // The frame starts 20 above the end of the header tiles and the contents 32 below the frame's
    // top: for y = 32, m is 12 and items begin at 44; for y = 96, m is 76 and items begin at 108.
    const int m = std::max(y - 20, 0);
    area->setStyleSheet(sheet.arg(m));
    layout->setContentsMargins(8, m + 32, 8, 16);
    layout->setSpacing(8);

    // Only chapter items and nested load-case blocks get a widget; any other item is not shown.
    for (const Report::ReportItemRef& item : block->items()) {
        if (!item->chapter.isEmpty()) {
            // A chapter the palette does not offer shows no tile.
            if (ReportButton* tile = makeChapterButton(item->chapter, nullptr)) {
                tile->item = item;
                tile->report = report;
                layout->addWidget(tile);
            }
        } else if (item->block && item->block->loadCaseMarker()) {
            QWidget* nested = makeReportArea(report, item->block);
            layout->addWidget(nested, 1);
            // insertByClick uses this map to place a new chapter in front of a nested block.
            itemOfArea.insert(nested, item);
        }
    }
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    blockOfArea.insert(area, block);
    reportOfBlock.insert(block, report);
    reportAreas.append(area);
    return area;
}

void ReportView::mousePressEvent(QMouseEvent* event)
{
    auto* tile = qobject_cast<ReportButton*>(tileGroup->checkedButton());
    QWidget* pane = layoutScrollArea->widget();
    const QPoint global = event->globalPos();
    // A press only inserts when a tile is checked, a document is set and the press falls inside
    // the report pane.
    if (tile && pane && documentModel && !reportAreas.isEmpty() && pane->rect().contains(pane->mapFromGlobal(global)))
        // Nested areas come first: the innermost area under the click takes it.
        for (QWidget* area : qAsConst(reportAreas)) {
            const QPoint click = area->mapFromGlobal(global);
            const Report::ReportBlockRef block = blockOfArea.value(area);
            const ReportRef report = reportOfBlock.value(block);
            if (area->rect().contains(click) && block && report) {
                insertByClick(tile, report, block, area, click);
                break;
            }
        }
    // Every press ends with a click on defaultButton, whether or not anything was inserted.
    defaultButton->click();
}

void ReportView::insertByClick(const ReportButton* tile, const ReportRef& report, const Report::ReportBlockRef& block,
                               QWidget* area, const QPoint& click)
{
    EditingActions* actions = EditingActions::of(documentModel.data());
    // A load case dropped on a load-case block joins it, and a duplicate is ignored. Dropped
    // anywhere else, it is wrapped in a new nested block and inserted as an item with no item
    // before it.
    if (tile->chapter.isEmpty()) {
        if (!tile->loadCase)
            return;
        if (block->loadCaseMarker()) {
            if (!block->loadCases().contains(tile->loadCase))
                actions->actionInsertLoadCaseIntoReport(report, block, tile->loadCase, LoadCaseRef());
        } else {
            const Report::ReportBlockRef nested(new Report::ReportBlock);
            nested->insertLoadCase(tile->loadCase, LoadCaseRef());
            actions->actionInsertItemIntoReport(report, block,
                                                Report::ReportItemRef(new Report::ReportItem(QString(), nested)),
                                                Report::ReportItemRef());
        }
        return;
    }
    // In front of the nearest tile or nested block whose centre lies below the click.
    int bestY = area->height() - 1;
    Report::ReportItemRef before;
    for (QObject* child : area->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        const int centre = widget->geometry().center().y();
        if (centre >= bestY || click.y() >= centre)
            continue;
        if (auto* button = qobject_cast<ReportButton*>(widget)) {
            before = button->item;
            bestY = centre;
        } else if (itemOfArea.contains(widget)) {
            before = itemOfArea.value(widget);
            bestY = centre;
        }
    }
    actions->actionInsertItemIntoReport(report, block, Report::ReportItemRef(new Report::ReportItem(tile->chapter)),
                                        before);
}

void ReportView::deleteItem()
{
    auto* tile = qobject_cast<ReportButton*>(tileGroup->checkedButton());
    if (!tile || !documentModel)
        return;
    const Report::ReportItemRef item = tile->item;
    const LoadCaseRef loadCase = tile->loadCase;
    const ReportRef report = tile->report;
    // The block is found through the area holding the tile, so a palette tile, which has no area,
    // returns here.
    const Report::ReportBlockRef block = blockOfArea.value(tile->parentWidget());
    if (!report || !block)
        return;
    EditingActions* actions = EditingActions::of(documentModel.data());
    // A tile with neither an item nor a load case is a report's own tile.
    if (!item && !loadCase) {
        // The report may have gained entries since the waste bin was shown.
        if (report->rootBlock()->isEmpty())
            actions->actionDeleteReport(report);
        return;
    }
    // Removing a nested block's last entry removes the whole item that holds the block from its
    // outer block, so no empty nested block remains.
    if (block->hasOnlyOneEntry() && block != report->rootBlock()) {
        const Report::ReportItemRef outerItem = report->parentOf(block);
        const Report::ReportBlockRef outerBlock =
            outerItem ? report->parentOf(outerItem, report->rootBlock()) : Report::ReportBlockRef();
        if (outerItem && outerBlock) {
            actions->actionRemoveItemFromReport(report, outerBlock, outerItem);
            return;
        }
    }
    if (item)
        actions->actionRemoveItemFromReport(report, block, item);
    else
        actions->actionRemoveLoadCaseFromReport(report, block, loadCase);
}

void ReportView::updateWasteBin()
{
    auto* tile = qobject_cast<ReportButton*>(tileGroup->checkedButton());
    bool show = false;
    // Palette tiles fail this test, so the waste bin shows only for tiles inside the report pane.
    if (tile && layoutScrollArea->isAncestorOf(tile)) {
        const bool emptyReport = !tile->item && !tile->loadCase && tile->chapter.isEmpty() && tile->report
                                 && tile->report->rootBlock()->isEmpty();
        // A chapter or load-case tile can always be removed, but a report tile only while its
        // report is empty.
        show = tile->loadCase || !tile->chapter.isEmpty() || emptyReport;
    }
    wasteBinButton->setVisible(show);
}

void ReportView::addReport()
{
    // Without a document nothing is added.
    if (documentModel)
        EditingActions::of(documentModel.data())->actionAddReport();
}
