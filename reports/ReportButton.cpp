/*
 * Tile buttons for the report window: checkable, flat, fixed-size push buttons filled with a given
 * colour. Their look comes from one shared style sheet template. Each button fills the template's
 * border placeholders with its own edge and corner rules, so setBorderEdges and setBorderCorners
 * both rebuild the sheet through adjustStyleSheet. A long name is elided to the tile's width when
 * painted, and the whole name goes in the tool tip. Icons are resource pixmaps kept in
 * QPixmapCache under static keys.
 */
#include "ReportButton.h"

#include "TextExcerpt.h"
#include "VisualConstants.h"

#include <QKeySequence>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

void setStyleSheets()
{
    // The words border-edge and border-corner are placeholders that adjustStyleSheet replaces as
    // plain text. %1, %2 and %3 take the fill colour, the text colour and the pressed colour.
    ReportButton::StyleSheet::Template = QStringLiteral(
        "QPushButton { width:32px; height:32px; font-size:small; background-color:%1; color:%2; border-edge "
        "border-corner margin:0px; padding:0px; } QPushButton:checked { background-color:#ffdd00; } "
        "QPushButton:hover { border:2px solid #ffdd00; } QPushButton:pressed { background-color:%3; }");
}

// The comma expression makes the call to addVisualConstantsInitialiser run during static
// initialisation; the bool only gives it a place to run.
const bool styleSheetsRegistered = (addVisualConstantsInitialiser(setStyleSheets), true);

} // namespace

QString ReportButton::StyleSheet::Template;
QPixmapCache::Key ReportButton::Pixmap::_loadCaseCover;
QPixmapCache::Key ReportButton::Pixmap::_loadInput;
QPixmapCache::Key ReportButton::Pixmap::_memberInput;
QPixmapCache::Key ReportButton::Pixmap::_memberResults;
QPixmapCache::Key ReportButton::Pixmap::_nodeInput;
QPixmapCache::Key ReportButton::Pixmap::_nodeResults;
QPixmapCache::Key ReportButton::Pixmap::_preview;

ReportButton::ReportButton(const QString& text, const QColor& colour, QWidget* parent)
    : QPushButton(text, parent), colour(colour)
{
    // The text is a name as typed: an '&' in it marks no shortcut.
    setShortcut(QKeySequence());
    initialise();
}

ReportButton::ReportButton(const QPixmap& pixmap, const QColor& colour, QWidget* parent)
    : QPushButton(parent), colour(colour)
{
    setIcon(QIcon(pixmap));
    setIconSize(pixmap.size());
    initialise();
}

void ReportButton::initialise()
{
    setFlat(true);
    setCheckable(true);
    setChecked(false);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The corner rule is set before setBorderEdges, whose adjustStyleSheet call writes both rules
    // into the sheet, so the very first sheet already has round corners.
    borderCorner = QStringLiteral("border-radius:8px;");
    setBorderEdges(true, true, true, true);
}

void ReportButton::setBorderEdges(bool left, bool top, bool right, bool bottom)
{
    const QString on = QStringLiteral("1px solid #aaaaaa"), off = QStringLiteral("none");
    // All four edges on or all four off collapse into one border rule; any other mix gets one rule
    // per edge. For example, (true, true, true, false) gives a grey left, top and right line and
    // no bottom.
    if (left && top && right && bottom)
        borderEdge = QStringLiteral("border:%1;").arg(on);
    else if (!left && !top && !right && !bottom)
        borderEdge = QStringLiteral("border:%1;").arg(off);
    else
        borderEdge = QStringLiteral("border-left:%1; border-top:%2; border-right:%3; border-bottom:%4;")
                         .arg(left ? on : off, top ? on : off, right ? on : off, bottom ? on : off);
    adjustStyleSheet();
}

void ReportButton::setBorderCorners(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    if (topLeft && topRight && bottomLeft && bottomRight)
        borderCorner = QStringLiteral("border-radius:8px;");
    else if (!topLeft && !topRight && !bottomLeft && !bottomRight)
        borderCorner = QStringLiteral("border-radius:0px;");
    else
        borderCorner = QStringLiteral("border-top-left-radius:%1px; border-top-right-radius:%2px; "
                                      "border-bottom-left-radius:%3px; border-bottom-right-radius:%4px;")
                           .arg(topLeft ? 8 : 0)
                           .arg(topRight ? 8 : 0)
                           .arg(bottomLeft ? 8 : 0)
                           .arg(bottomRight ? 8 : 0);
    adjustStyleSheet();
}

void ReportButton::adjustStyleSheet()
{
    QString sheet = StyleSheet::Template;
    sheet.replace(QStringLiteral("border-edge"), borderEdge);
    sheet.replace(QStringLiteral("border-corner"), borderCorner);
    // A grey level below 128 takes white text.
    const bool dark = 11 * colour.red() + 16 * colour.green() + 5 * colour.blue() < 4096;
    // The weights 11, 16 and 5 sum to 32, so the test above checks whether the weighted grey (11R
    // + 16G + 5B) / 32 is below 128, without a division. Pure red gives 2805 and pure green 4080,
    // both dark, so they take white text; yellow gives 6885 and takes black.
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    // The pressed background is the fill colour darkened by the factor 120, that is with its value
    // divided by 1.2.
    setStyleSheet(sheet.arg(colour.name(), text.name(), colour.darker(120).name()));
}

void ReportButton::setGroupBorders(const QList<ReportButton*>& tiles)
{
    // Only the last tile draws a bottom edge; the first rounds its top corners and the last its
    // bottom corners. With three tiles the middle one is square with no bottom line, and a single
    // tile gets all four edges and corners.
    const int n = tiles.size();
    for (int i = 0; i < n; ++i) {
        tiles[i]->setBorderEdges(true, true, true, i == n - 1);
        tiles[i]->setBorderCorners(i == 0, i == 0, i == n - 1, i == n - 1);
    }
}

QString ReportButton::shownText() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Three pixels each side keep the text off the rounded corners; a cut
    // may leave an isolate open.
    return isolated(fontMetrics().elidedText(text(), Qt::ElideRight, contents.width() - 6));
}

// A long name would otherwise be cut off mid-letter at the tile's edge.
void ReportButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style reads '&' in a button's text as a mnemonic marker, so each literal '&' is doubled
    // to be drawn as itself.
    option.text = shownText().replace(QLatin1Char('&'), QLatin1String("&&"));
    painter.drawControl(QStyle::CE_PushButton, option);
}

void ReportButton::resizeEvent(QResizeEvent* event)
{
    // Elision depends on the width, so the tip is worked out again at every resize. It is cleared
    // when the whole name fits.
    QPushButton::resizeEvent(event);
    // A name cut short is shown whole in the tool tip, on as many lines as it needs.
    if (!text().isEmpty())
        setToolTip(shownText() == text()
                       ? QString()
                       : QStringLiteral("<p>%1</p>").arg(excerpt(text(), TextExcerpt::toolTip).toHtmlEscaped()));
}

// The pixmap is loaded at first use, and again whenever the cache has dropped it; a height of 1 or
// more scales it smoothly to that height, and a lower height keeps the file's own size. The key is
// then replaced by the new entry's key, so later calls find it.
QPixmap ReportButton::Pixmap::_getFromCache(QPixmapCache::Key& key, const QString& path, int height)
{
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap.load(path);
    if (height >= 1 && !pixmap.isNull())
        pixmap = pixmap.scaledToHeight(height, Qt::SmoothTransformation);
    key = QPixmapCache::insert(pixmap);
    return pixmap;
}

QPixmap ReportButton::Pixmap::loadCaseCover()
{
    return _getFromCache(_loadCaseCover, QStringLiteral(":/reportLoadCaseCover.png"), 0);
}

QPixmap ReportButton::Pixmap::loadInput()
{
    return _getFromCache(_loadInput, QStringLiteral(":/reportLoadInput.png"), 0);
}

QPixmap ReportButton::Pixmap::memberInput()
{
    return _getFromCache(_memberInput, QStringLiteral(":/reportMemberInput.png"), 0);
}

QPixmap ReportButton::Pixmap::memberResults()
{
    return _getFromCache(_memberResults, QStringLiteral(":/reportMemberResults.png"), 0);
}

QPixmap ReportButton::Pixmap::nodeInput()
{
    return _getFromCache(_nodeInput, QStringLiteral(":/reportNodeInput.png"), 0);
}

QPixmap ReportButton::Pixmap::nodeResults()
{
    return _getFromCache(_nodeResults, QStringLiteral(":/reportNodeResults.png"), 0);
}

QPixmap ReportButton::Pixmap::preview()
{
    // Only this icon is scaled, to 18 pixels high.
    return _getFromCache(_preview, QStringLiteral(":/browserForward.png"), 18);
}
