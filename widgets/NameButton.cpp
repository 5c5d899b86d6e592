/*
 * A push button that shows a name cut short to fit its width and puts the whole name's excerpt,
 * with a hint, in its tool tip. setName keeps the whole name and has showName work out the text
 * shown, and resizing, a font change or a style change has it worked out again for the new width
 * or metrics. The size hint asks for room for the name up to widestName average letters, and the
 * minimum lets the button narrow to narrowestName letters.
 */
#include "NameButton.h"

#include "PaintHelpers.h"
#include "TextExcerpt.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

NameButton::NameButton(const QString& name, const QString& hint, QWidget* parent)
    : QPushButton(parent), hint(hint)
{
    // A tool bar gives a button no less than its size hint unless it may shrink.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setName(name);
}

void NameButton::setName(const QString& name)
{
    wholeName = name;
    showName();
    updateGeometry();
}

QSize NameButton::sizeAround(int textWidth, bool withText) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // A style may make a button with text wider than its text needs.
    if (!withText)
        option.text.clear();
    // The content is one line of the font high; the style adds the button's frame and margins
    // around it.
    const QSize content(textWidth, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize NameButton::sizeHint() const
{
    const int widest = fontMetrics().averageCharWidth() * widestName;
    // The name cut to widestName average letters is measured, so a short name asks only for its
    // own width.
    const int textWidth = fontMetrics().horizontalAdvance(iQFontMetrics::elidedToFit(fontMetrics(), wholeName, widest));
    return QSize(sizeAround(std::min(textWidth, widest), true).width(),
                 QPushButton::sizeHint().height());
}

QSize NameButton::minimumSizeHint() const
{
    return QSize(sizeAround(fontMetrics().averageCharWidth() * narrowestName, false).width(),
                 QPushButton::minimumSizeHint().height());
}

void NameButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    showName();
}

void NameButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        showName();
}

void NameButton::showName()
{
    // Until a layout has sized it, the button has the width it asks for.
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : sizeHint().width();
    // The frame of an empty button is taken off the width. A width of 60 with a 20 pixel frame
    // leaves 40 pixels for the text, and a button narrower than its frame leaves 0, never less.
    const int room = std::max(0, width - sizeAround(0, false).width());
    const QString shown = iQFontMetrics::elidedToFit(fontMetrics(), wholeName, room);
    // A single "&" would make a mnemonic, so each one is doubled to show as typed.
    setText(QString(shown).replace(QLatin1Char('&'), QLatin1String("&&")));
    // The tool tip is the hint alone when the name shows whole. Otherwise it is the name's excerpt
    // above the hint, each escaped, since the tool tip is HTML.
    setToolTip(showsWhole(shown, wholeName) ? hint
                                  : QStringLiteral("<p>%1</p><p>%2</p>")
                                        .arg(excerpt(wholeName, TextExcerpt::toolTip).toHtmlEscaped(), hint.toHtmlEscaped()));
}
