#include "TextExcerpt.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <deque>
#include <iterator>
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
// Where each character appended stands in the text isolated, -1 for a mark
// added, when `origin` is given: `at` is where the paragraph begins.
bool appendParagraph(QString& out, const QChar* p, int n, std::vector<int>* origin, int at)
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
    const auto append = [&](int from, int to) {
        out.append(p + from, to - from);
        for (int i = from; origin && i < to; ++i)
            origin->push_back(at + i);
    };
    const auto mark = [&](int count, QChar c) {
        out.append(QString(count, c));
        if (origin)
            origin->insert(origin->end(), size_t(count), -1);
    };
    if (!turns && openIsolates == 0) {
        append(0, n);
        return false;
    }
    mark(1, leftToRightMark);
    mark(1, firstStrongIsolate);
    int from = 0;
    for (const int pop : unopenedPops) {
        append(from, pop);
        from = pop + 1;
    }
    append(from, n);
    mark(openIsolates + 1, popDirectionalIsolate);
    return true;
}

QString isolatedTracing(const QString& text, std::vector<int>* origin, bool* changedAny = nullptr)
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
        changed = appendParagraph(out, text.constData() + start, end - start, origin, start) || changed;
        if (end == text.size())
            break;
        out += text.at(end);
        if (origin)
            origin->push_back(end);
        start = end + 1;
    }
    if (changedAny)
        *changedAny = changed;
    return changed ? out : text;
}

struct Isolate
{
    QString shown;
    QString written;
};

// The isolates made lately, the latest last: those of a text no longer than
// a box shows whole, and a few hundred of them, which a message made just
// before its box is among. Painters on other threads isolate too.
struct IsolatesMade
{
    static const int kept = 256;
    QMutex lock;
    std::deque<Isolate> made;
};

IsolatesMade& isolatesMade()
{
    static IsolatesMade record;
    return record;
}

void keepIsolate(const QString& shown, const QString& written)
{
    IsolatesMade& record = isolatesMade();
    QMutexLocker locker(&record.lock);
    std::deque<Isolate>& made = record.made;
    // Painters isolate the same few names again and again: the latest first.
    if (!made.empty() && made.back().shown == shown && made.back().written == written)
        return;
    const auto same = std::find_if(made.rbegin(), made.rend(), [&](const Isolate& i) { return i.shown == shown; });
    if (same != made.rend())
        made.erase(std::next(same).base());
    made.push_back({shown, written});
    if (int(made.size()) > IsolatesMade::kept)
        made.pop_front();
}

// An isolate as it was made stands for what it was made from, which may
// hold isolates in its turn, as a message set apart as a whole does: a few
// levels, so that texts that hold each other's isolates end. Of two that
// begin at one place, the longer, and of equals the later made.
void readWritten(const QString& shown, const std::vector<Isolate>& made, int depth, QString* written,
                 std::vector<int>* origin)
{
    QMultiHash<QChar, int> byFirst;
    for (int k = 0; depth < 4 && k < int(made.size()); ++k)
        byFirst.insert(made[size_t(k)].shown.at(0), k);
    origin->reserve(size_t(shown.size()));
    for (int i = 0; i < shown.size();) {
        int found = -1;
        for (auto k = byFirst.constFind(shown.at(i)); k != byFirst.cend() && k.key() == shown.at(i); ++k) {
            const QString& candidate = made[size_t(k.value())].shown;
            const int longest = found < 0 ? 0 : made[size_t(found)].shown.size();
            if (QStringView(shown).mid(i).startsWith(candidate) &&
                (candidate.size() > longest || (candidate.size() == longest && k.value() > found)))
                found = k.value();
        }
        if (found < 0) {
            origin->push_back(written->size());
            *written += shown.at(i++);
            continue;
        }
        const Isolate& isolate = made[size_t(found)];
        std::vector<int> inIsolate, inner;
        QString innerWritten;
        isolatedTracing(isolate.written, &inIsolate);
        readWritten(isolate.written, made, depth + 1, &innerWritten, &inner);
        for (const int at : inIsolate)
            origin->push_back(at < 0 || inner[size_t(at)] < 0 ? -1 : written->size() + inner[size_t(at)]);
        *written += innerWritten;
        i += isolate.shown.size();
    }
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
    bool changed = false;
    const QString shown = isolatedTracing(text, nullptr, &changed);
    if (changed && text.size() <= TextExcerpt::message.characters)
        keepIsolate(shown, text);
    return shown;
}

WrittenText::WrittenText(const QString& shown)
{
    std::vector<Isolate> made;
    {
        IsolatesMade& record = isolatesMade();
        QMutexLocker locker(&record.lock);
        made.assign(record.made.begin(), record.made.end());
    }
    readWritten(shown, made, 0, &written, &origin);
}

QString WrittenText::of(int from, int to) const
{
    const int shownSize = int(origin.size());
    int first = from <= 0 ? 0 : -1, last = to >= shownSize ? written.size() : -1;
    for (int i = std::max(from, 0); first < 0 && i < std::min(to, shownSize); ++i)
        first = origin[size_t(i)];
    for (int i = std::min(to, shownSize) - 1; last < 0 && i >= std::max(from, 0); --i)
        last = origin[size_t(i)] < 0 ? -1 : origin[size_t(i)] + 1;
    return first < 0 || last <= first ? QString() : written.mid(first, last - first);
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
