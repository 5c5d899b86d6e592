#include "TextExcerpt.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Every character that ends a line: line feed, vertical tab, form feed,
// carriage return (with a line feed after it, one cluster), next line, and
// the line and paragraph separators.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

// A line as wide as a page; four units a cluster leave room for letters with
// their marks and for pairs of units.
const TextExcerpt TextExcerpt::line{1024, 256, 1};
const TextExcerpt TextExcerpt::toolTip{1200, 300, 8};
// Pages of notes; a note is never printed.
const TextExcerpt TextExcerpt::note{32768, 16384, 2048};
// The program's own longest messages, a list of names or a path and why it
// cannot be read, keep well within these.
const TextExcerpt TextExcerpt::message{6000, 1500, 24};

int TextExcerpt::shownLength(const QString& text) const
{
    // One unit past the bound tells a longer text from one that fits.
    const int scanned = std::min(text.size(), characters + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), scanned);
    int count = 0, breaks = 0;
    for (int start = 0; start < scanned;) {
        int end = finder.toNextBoundary();
        if (end < 0)
            end = scanned;
        if ((isLineBreak(text.at(start)) && ++breaks >= lines) || ++count > clusters)
            return start;
        if (end > characters) {
            if (start > 0)
                return start;
            // A first cluster past the bound alone, a letter under thousands
            // of marks, shows as much of it as the bound holds, never half
            // of a pair of units.
            return characters - (text.at(characters - 1).isHighSurrogate() ? 1 : 0);
        }
        start = end;
    }
    return scanned;
}

QString excerpt(const QString& text, const TextExcerpt& bounds)
{
    const int shown = bounds.shownLength(text);
    if (shown == text.size())
        return text;
    // In one pass, so that a "%2" in the text stays as it is.
    return QCoreApplication::translate("TextExcerpt", "%1\u2026 (%2 characters)")
        .arg(text.left(shown), QLocale().toString(text.size()));
}
