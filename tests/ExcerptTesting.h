#pragma once

// Names as a hostile file gives them, and what a place shows of one counted
// afresh, so that every place that draws a file's text is held to the same
// bounds by its own test.

#include "TextExcerpt.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtTest>

#include <algorithm>
#include <limits>

// Names whose direction would run on past them: an override, an embedding
// and an isolate each left open, letters written right to left, and a name
// cut for its length inside an override.
inline QList<QPair<QString, QString>> directionNames()
{
    const QString name = QStringLiteral("ULS 1.35 G");
    return {{QStringLiteral("override left open"), QChar(0x202E) + name},
            {QStringLiteral("embedding left open"), QChar(0x202B) + name},
            {QStringLiteral("isolate left open"), QChar(0x2067) + name},
            {QStringLiteral("right to left"), QStringLiteral("\u05E2\u05D5\u05DE\u05E1 \u05DE\u05EA")},
            {QStringLiteral("override left open, cut"),
             QStringLiteral("\u2067ULS \u202E") + QStringLiteral("wind ").repeated(1000)}};
}

// A letter under 300,000 accents, 3.9 million letters, 100,000 lines ended
// by each break that Unicode knows, and markup that would fill a screen; each
// with what it is.
inline QList<QPair<QString, QString>> forgedNames()
{
    QList<QPair<QString, QString>> names{
        {QStringLiteral("300,000 combining marks"), QStringLiteral("a") + QString(300000, QChar(0x0301))},
        {QStringLiteral("3.9 million letters"), QString(3900000, QLatin1Char('n'))}};
    const struct
    {
        const char* tag;
        const char16_t* text;
    } breaks[] = {{"LF", u"\n"}, {"CR", u"\r"},      {"CRLF", u"\r\n"}, {"VT", u"\v"},
                  {"FF", u"\f"}, {"NEL", u"\u0085"}, {"LS", u"\u2028"},  {"PS", u"\u2029"}};
    for (const auto& lineBreak : breaks)
        names.append({QStringLiteral("100,000 lines by %1").arg(QLatin1String(lineBreak.tag)),
                      (QStringLiteral("Line") + QString::fromUtf16(lineBreak.text)).repeated(100000)});
    names.append({QStringLiteral("markup"), QStringLiteral("<img src='x' width='6000' height='6000'>")});
    names.append(directionNames());
    return names;
}

inline void addForgedNameRows()
{
    QTest::addColumn<QString>("name");
    for (const auto& forged : forgedNames())
        QTest::newRow(qPrintable(forged.first)) << forged.second;
}

struct TextCount
{
    int characters = 0;
    int clusters = 0;
    int lines = 1;
};

inline TextCount countOf(const QString& text)
{
    TextCount count;
    count.characters = text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++count.clusters;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue;
        if (c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029)
            ++count.lines;
    }
    return count;
}

inline bool isWithin(const TextCount& count, const TextExcerpt& bounds)
{
    return count.characters <= bounds.characters && count.clusters <= bounds.clusters && count.lines <= bounds.lines;
}

// Whether the character is an embedding, override or isolate, or the pop of one.
inline bool isDirectionControl(QChar c)
{
    return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
}

// Whether the text holds what may turn the direction of words after it: a
// letter written right to left, an Arabic digit or a direction control.
inline bool mayTurnDirection(const QString& text)
{
    for (const uint c : text.toUcs4())
        if (QChar::direction(c) == QChar::DirR || QChar::direction(c) == QChar::DirAL ||
            QChar::direction(c) == QChar::DirAN || (c <= 0xFFFF && isDirectionControl(QChar(c))))
            return true;
    return false;
}

// Empty when the program's words from `from` on keep their own direction
// after what a file gave before them: the line takes its direction from the
// program's words, and a layout sets each of the words' characters left to
// right, each right of the one before. Else what is wrong.
inline QString directionFault(const QString& text, int from)
{
    const QString words = QStringLiteral("\"%1\"").arg(text.mid(from).left(60));
    // As a text document finds a paragraph's direction: its first letter, in an isolate or not.
    for (const QString& paragraph : text.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2029}]")))) {
        const auto letter = std::find_if(paragraph.begin(), paragraph.end(), [](QChar c) {
            return c.direction() == QChar::DirL || c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        });
        if (letter != paragraph.end() && letter->direction() != QChar::DirL)
            return QStringLiteral("the line \"%1\" reads right to left").arg(paragraph.left(60));
    }
    QTextLayout layout(text, QGuiApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    while (layout.createLine().isValid())
        continue;
    layout.endLayout();
    // Only on the words' last line: characters of the lines before it do not follow on.
    qreal previous = -std::numeric_limits<qreal>::infinity();
    const int lastLine = layout.lineForTextPosition(text.size()).lineNumber();
    for (int i = from; i < text.size(); ++i) {
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        if (!runs.isEmpty() && runs.first().isRightToLeft())
            return QStringLiteral("'%1' of %2 is set right to left").arg(text.at(i)).arg(words);
        if (runs.isEmpty() || layout.lineForTextPosition(i).lineNumber() != lastLine)
            continue;
        if (runs.first().boundingRect().left() < previous)
            return QStringLiteral("'%1' of %2 stands left of the one before").arg(text.at(i)).arg(words);
        previous = runs.first().boundingRect().left();
    }
    return QString();
}

// The text less the isolates and left-to-right marks that set its
// paragraphs apart.
inline QString withoutIsolates(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{2066}-\\x{2069}]")));
}

// Empty when `shown` is the name whole and within the bounds, or a start of
// it within them, "…" and the name's length; set as isolates only where it
// may turn the direction of what follows, which then keeps its own. Else
// what is wrong.
inline QString excerptFault(const QString& shown, const QString& name, const TextExcerpt& bounds)
{
    const QString suffix = QStringLiteral("\u2026 (%1 characters)").arg(QLocale().toString(name.size()));
    const bool cut = shown != name && shown.endsWith(suffix);
    const QString start = cut ? shown.chopped(suffix.size()) : shown;
    const bool setApart = !name.startsWith(start);
    if (setApart && !mayTurnDirection(name))
        return QStringLiteral("\"%1\" is not shown as it is").arg(shown.left(200));
    const QString content = setApart ? withoutIsolates(start) : start;
    if (setApart ? !withoutIsolates(name).startsWith(content) || (!cut && content != withoutIsolates(name))
                 : !cut && content != name)
        return QStringLiteral("\"%1\" is not an excerpt").arg(shown.left(200));
    const TextCount count = countOf(content);
    if (!isWithin(count, bounds))
        return QStringLiteral("%1 characters, %2 clusters, %3 lines shown")
            .arg(count.characters)
            .arg(count.clusters)
            .arg(count.lines);
    // The length after a cut is the program's too.
    return directionFault(shown + QStringLiteral(" (said \"so\")."), start.size());
}

// A page that keeps the text of what is drawn on it and draws nothing, and
// apart the texts that a layout set right to left.
class TextRecorder : public QPaintDevice
{
public:
    QStringList texts;
    QStringList rightToLeft;

    explicit TextRecorder(const QSize& size, int dpi) : engine(this), size(size), dpi(dpi) {}
    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmWidthMM:
            return qRound(size.width() * 25.4 / dpi);
        case PdmHeightMM:
            return qRound(size.height() * 25.4 / dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return metric == PdmDepth ? 32 : 1;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder* page) : QPaintEngine(AllFeatures), page(page) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override
        {
            page->texts << item.text();
            if (item.renderFlags() & QTextItem::RightToLeft)
                page->rightToLeft << item.text();
        }
        Type type() const override { return User; }

    private:
        TextRecorder* page;
    };

    mutable Engine engine;
    QSize size;
    int dpi;
};
