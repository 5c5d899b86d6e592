#pragma once

// Names as a hostile file gives them, and what a place shows of one counted
// afresh, so that every place that draws a file's text is held to the same
// bounds by its own test.

#include "TextExcerpt.h"

#include <QLocale>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QtTest>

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

// Empty when `shown` is the name whole and within the bounds, or a start of
// it within them, "…" and the name's length; else what is wrong.
inline QString excerptFault(const QString& shown, const QString& name, const TextExcerpt& bounds)
{
    const QString suffix = QStringLiteral("\u2026 (%1 characters)").arg(QLocale().toString(name.size()));
    const QString start = shown == name ? name : shown.chopped(std::min<int>(shown.size(), suffix.size()));
    const TextCount count = countOf(start);
    if (shown != name && (!shown.endsWith(suffix) || !name.startsWith(start)))
        return QStringLiteral("\"%1\" is not an excerpt").arg(shown.left(200));
    if (!isWithin(count, bounds))
        return QStringLiteral("%1 characters, %2 clusters, %3 lines shown")
            .arg(count.characters)
            .arg(count.clusters)
            .arg(count.lines);
    return QString();
}

// A page that keeps the text of what is drawn on it and draws nothing.
class TextRecorder : public QPaintDevice
{
public:
    QStringList texts;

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
        void drawTextItem(const QPointF&, const QTextItem& item) override { page->texts << item.text(); }
        Type type() const override { return User; }

    private:
        TextRecorder* page;
    };

    mutable Engine engine;
    QSize size;
    int dpi;
};
