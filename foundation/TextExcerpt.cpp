#include "TextExcerpt.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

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

// The most units of one cluster: a letter and the 30 marks that Unicode's
// stream-safe text holds it to, and one over. Past it a cluster is no
// writing, only a tower of marks over whatever is near.
constexpr int longestCluster = 32;

const QChar leftToRightMark(0x200E), firstStrongIsolate(0x2068), popDirectionalIsolate(0x2069);

// Appends one paragraph of a text as isolated() shows it; true when that is
// not the paragraph as it is. Isolates are counted as the bidirectional
// algorithm counts them, so that one pop is written for each left open, and
// a pop of none, which would close the isolate set around the paragraph, is
// left out: in the paragraph alone it does nothing. An embedding, an override
// or the pop of one outside the paragraph's isolates turns what follows.
bool appendParagraph(QString& out, const QChar* p, int n)
{
    int openIsolates = 0;
    bool turns = false;
    std::vector<int> unopenedPops;
    for (int i = 0; i < n; ++i) {
        uint c = p[i].unicode();
        if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(p[i], p[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++openIsolates;
            break;
        case QChar::DirPDI:
            if (openIsolates > 0) {
                --openIsolates;
            } else {
                turns = true;
                unopenedPops.push_back(i);
            }
            break;
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
            turns = turns || openIsolates == 0;
            break;
        default:
            break;
        }
    }
    if (!turns && openIsolates == 0) {
        out.append(p, n);
        return false;
    }
    out += leftToRightMark;
    out += firstStrongIsolate;
    int from = 0;
    for (const int pop : unopenedPops) {
        out.append(p + from, pop - from);
        from = pop + 1;
    }
    out.append(p + from, n - from);
    out.append(QString(openIsolates + 1, popDirectionalIsolate));
    return true;
}

} // namespace

// A line as wide as a page; four units a cluster leave room for letters with
// their marks and for pairs of units.
const TextExcerpt TextExcerpt::line{1024, 256, 1};
const TextExcerpt TextExcerpt::toolTip{1200, 300, 8};
// Pages of notes; a note is never printed.
const TextExcerpt TextExcerpt::note{32768, 16384, 2048};
// A box wraps its text at 500 pixels, some 28 of the widest letters a row, so
// that 12 lines and 300 letters take at most 23 rows of 17 pixels: with its
// buttons, less than half of any screen from 1280 × 1024 up. The program's
// own longest messages, a file's path and why it cannot be read, fit.
const TextExcerpt TextExcerpt::message{1200, 300, 12};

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
        const int most = std::min(characters, start + longestCluster);
        if (end > most) {
            if (start > 0)
                return start;
            // A first cluster past a bound alone, a letter under thousands
            // of marks, shows as much of it as the bound holds, never half
            // of a pair of units.
            return most - (text.at(most - 1).isHighSurrogate() ? 1 : 0);
        }
        start = end;
    }
    return scanned;
}

QString isolated(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    bool changed = false;
    // Each paragraph on its own: a paragraph's separator ends every
    // embedding and isolate where the algorithm is followed, and not in every
    // layout (QPainter's makes a line feed a line separator).
    for (int start = 0;;) {
        int end = start;
        while (end < text.size() && text.at(end).direction() != QChar::DirB)
            ++end;
        changed = appendParagraph(out, text.constData() + start, end - start) || changed;
        if (end == text.size())
            break;
        out += text.at(end);
        start = end + 1;
    }
    return changed ? out : text;
}

QString excerpt(const QString& text, const TextExcerpt& bounds)
{
    const int shown = bounds.shownLength(text);
    return shown == text.size() ? isolated(text) : isolated(text.left(shown)) + excerptEnd(text);
}

bool showsWhole(const QString& shown, const QString& text, const TextExcerpt& bounds)
{
    return shown == text || (bounds.shownLength(text) == text.size() && shown == isolated(text));
}

QString excerptEnd(const QString& text)
{
    return QCoreApplication::translate("TextExcerpt", "\u2026 (%1 characters)").arg(QLocale().toString(text.size()));
}
