// Columns of load-case tiles made as they come into view, and the group of tiles.

#include "ReportView.h"

#include "ReportButton.h"

#include <QButtonGroup>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Rows made at once, whatever the view, which may not have its size yet:
// a column as long as this is made whole.
const int firstRows = 64;

} // namespace

ReportView::TileColumn& ReportView::addTileColumn(QScrollArea* pane, QWidget* parent,
                                                  const QList<LoadCaseRef>& loadCases, const ReportRef& report,
                                                  const QRect& first, int spacing)
{
    const QSharedPointer<TileColumn> column(new TileColumn{pane, parent, loadCases, report, first, 0, {}});
    column->tiles.fill(nullptr, loadCases.size());
    tileColumns.append(column);
    makeTiles(*column, 0, 0);
    column->pitch = (first.height() ? first.height() : column->tiles.value(0) ? column->tiles.at(0)->height() : 0)
                    + spacing;
    makeTiles(*column, 1, firstRows - 1);
    return *column;
}

void ReportView::dropTileColumns(const QScrollArea* pane)
{
    tileColumns.erase(std::remove_if(tileColumns.begin(), tileColumns.end(),
                                     [pane](const QSharedPointer<TileColumn>& column) { return column->pane == pane; }),
                      tileColumns.end());
}

void ReportView::makeTiles(TileColumn& column, int firstRow, int lastRow)
{
    QWidget* parent = column.parent;
    const int n = column.loadCases.size();
    for (int row = std::max(firstRow, 0); parent && row <= std::min(lastRow, n - 1); ++row) {
        if (column.tiles.at(row))
            continue;
        ReportButton* tile = makeLoadCaseButton(column.loadCases.at(row), parent);
        if (column.report) {
            // The borders ReportButton::setGroupBorders gives the row's tile in the whole column.
            tile->report = column.report;
            tile->setBorderEdges(true, true, true, row == n - 1);
            tile->setBorderCorners(row == 0, row == 0, row == n - 1, row == n - 1);
        }
        const QRect& first = column.first;
        tile->setGeometry(first.x(), first.y() + row * column.pitch, first.width() ? first.width() : parent->width(),
                          first.height() ? first.height() : tile->sizeHint().height());
        tile->show();
        column.tiles[row] = tile;
    }
}

// The rows within a view's height of those in view. A column whose pane
// widget is still being set is not yet below the viewport: it is made when
// the pane's scrolling or size next reports.
void ReportView::makeTilesInView(const QScrollArea* pane)
{
    const QWidget* port = pane->viewport();
    for (const QSharedPointer<TileColumn>& column : qAsConst(tileColumns))
        if (column->pane == pane && column->parent && column->pitch > 0 && port->isAncestorOf(column->parent)) {
            const int top = column->parent->mapFrom(port, QPoint(0, 0)).y() - column->first.y() - port->height();
            const int bottom = top + 3 * port->height();
            makeTiles(*column, top / column->pitch, bottom / column->pitch);
        }
}

void ReportView::followScrolling(QScrollArea* pane)
{
    pane->viewport()->installEventFilter(this);
    connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, pane] { makeTilesInView(pane); });
}

bool ReportView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == loadCaseColumn) {
            for (const QSharedPointer<TileColumn>& column : qAsConst(tileColumns))
                if (column->parent == loadCaseColumn)
                    for (ReportButton* tile : qAsConst(column->tiles))
                        if (tile)
                            tile->resize(loadCaseColumn->width(), tile->height());
            makeTilesInView(itemScrollArea);
        }
        for (const QScrollArea* pane : {itemScrollArea, layoutScrollArea})
            if (pane && watched == pane->viewport())
                makeTilesInView(pane);
    }
    return QSplitter::eventFilter(watched, event);
}

void ReportView::addTile(QAbstractButton* tile)
{
    tileGroup->addButton(tile, ++lastTileId);
}
