/*
 * Checks painting helpers and text excerpts: colour index packing, keeping a rectangle inside a
 * bound, text drawn along a line, rich-text anchoring, a metric pen width that follows resolution,
 * and how excerpt and its companions cut text and keep its writing direction from spreading into
 * what follows. The painting tests draw into QImage objects and read back geometry or pixels. The
 * excerpt tests are table-driven: each _data function supplies the text, the expected result and
 * which bound to use.
 */
#include "FileLimits.h"
#include "PaintHelpers.h"
#include "TextExcerpt.h"
#include "VisualConstants.h"
#include "ExcerptTesting.h"
#include "TestMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

class TestPainting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void colourIndicesRoundTrip();
    void repositionWithinRect();
    void textAlongLineKeepsItsSide();
    void richTextAnchors();
    void metricPenWidthFollowsResolution();
    void excerptStopsAtTheFirstBoundPassed_data();
    void excerptStopsAtTheFirstBoundPassed();
    void excerptKeepsItsDirectionToItself_data();
    void excerptKeepsItsDirectionToItself();
};

void TestPainting::initTestCase()
{
    // Qt Test runs initTestCase once before the class's test functions.
    initialiseVisualConstants();
}

void TestPainting::colourIndicesRoundTrip()
{
    QCOMPARE(iQColour::rgbForIndex(0), 0u);
    // Steps of 4099 and 5003 sample about 4100 and 3400 values across the 24-bit range in each
    // direction, instead of all 16777216.
    for (int index = 0; index < (1 << 24); index += 4099)
        QCOMPARE(iQColour::indexForRgb(iQColour::rgbForIndex(index)), index);
    for (unsigned rgb = 0; rgb < (1u << 24); rgb += 5003)
        QCOMPARE(iQColour::rgbForIndex(iQColour::indexForRgb(rgb)), rgb);
    // Alpha read back from a frame buffer is ignored.
    QCOMPARE(iQColour::indexForRgb(0xFF000000u | iQColour::rgbForIndex(12345)), 12345);
}

void TestPainting::repositionWithinRect()
{
    const QRect bound(0, 0, 800, 600);
    // The second rect overhangs by 50 on the right and 80 at the bottom, so it moves to 700, 500
    // and keeps its size; the third is larger than the bound both ways and becomes the bound
    // itself.
    const QList<QPair<QRect, QRect>> cases{{QRect(10, 10, 100, 100), QRect(10, 10, 100, 100)},
                                           {QRect(750, 580, 100, 100), QRect(700, 500, 100, 100)},
                                           {QRect(-50, 200, 1000, 900), bound}};
    // Taken by value so the call can move c.first while the list stays const.
    for (QPair<QRect, QRect> c : cases) {
        iQRect::repositionWithinRect(&c.first, bound);
        QCOMPARE(c.first, c.second);
    }
}

void TestPainting::textAlongLineKeepsItsSide()
{
    // The pixels are left uninitialised because only the returned geometry and the painter's state
    // are checked.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(Fonts::standard);
    const QPointF point(100, 100);

    // Along +x, bit 0x01 puts the box on the negative-y side, 3 px off the line.
    QRect box = iQt::paintTextAlongLine(&painter, "12.5", point, QLineF(0, 100, 200, 100), QPoint(0, 3), 0x01 | 0x04)
                    .boundingRect();
    // The line runs along y 100, so the box must end above it; on failure the message prints the
    // bottom edge.
    QVERIFY2(box.bottom() <= 98, qPrintable(QString::number(box.bottom())));
    // The box is centred on the anchor point to within 2 px along the line.
    QVERIFY(qAbs(box.center().x() - 100) <= 2);

    // Along -x the text turns upright and keeps to the side it was given on screen.
    box = iQt::paintTextAlongLine(&painter, "12.5", point, QLineF(200, 100, 0, 100), QPoint(0, 3), 0x81)
              .boundingRect();
    // The box now lies below the line, with its top at y 102 or more.
    QVERIFY2(box.top() >= 102, qPrintable(QString::number(box.top())));
    // ... unless told to keep the side of the turned frame.
    box = iQt::paintTextAlongLine(&painter, "12.5", point, QLineF(200, 100, 0, 100), QPoint(0, 3), 0x89)
              .boundingRect();
    // 0x89 is 0x81 plus 0x08, and the box returns above the line.
    QVERIFY(box.bottom() <= 98);

    // The painter is left as it was.
    QVERIFY(painter.transform().isIdentity());
}

void TestPainting::richTextAnchors()
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QString html = QStringLiteral("<b>Load</b> 12 kN");
    // AlignRight | AlignBottom puts the text's bottom-right corner on the anchor point.
    QRectF r = iQPainter::drawRichText(&painter, QPointF(150, 100), Qt::AlignRight | Qt::AlignBottom, html, QString());
    QCOMPARE(r.bottomRight(), QPointF(150, 100));
    r = iQPainter::drawRichText(&painter, QPointF(150, 100), Qt::AlignHCenter | Qt::AlignVCenter, html, QString());
    QCOMPARE(r.center(), QPointF(150, 100));

    // Drawn at the origin; the pixel just inside the corner shows the colour passed in.
    const QRect box = iQt::paintRichText(&painter, html, QString(), QColor(255, 0, 0), 0);
    QCOMPARE(box.topLeft(), QPoint(0, 0));
    QCOMPARE(image.pixelColor(1, 1), QColor(255, 0, 0));
}

void TestPainting::metricPenWidthFollowsResolution()
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    // 600 dpi is 600 / 0.0254, about 23622 dots per metre, which logicalDpiX reads back as 600.
    image.setDotsPerMeterX(qRound(600 / 0.0254)); // 600 dpi
    QPainter painter(&image);
    iQPainter::setMetricPen(&painter, Pens::printHighlightThick);
    // The width is scaled by dpi / 25.4: 0.75 at 600 dpi gives about 17.7 px.
    QVERIFY(qAbs(painter.pen().widthF() - 0.75 * image.logicalDpiX() / 25.4) < 1e-9);
    QCOMPARE(Pens::printHighlightThick.widthF(), 0.75); // the global is not touched
}

void TestPainting::excerptStopsAtTheFirstBoundPassed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("line"); // else eight units, four clusters, two lines
    const QString acute(QChar(0x0301)), e = QStringLiteral("e") + acute;
    // U+1D167, a combining mark of two units.
    const QString tremolo = QString::fromUcs4(U"\U0001D167");
    // The kept text is followed by an ellipsis and the whole text's length in UTF-16 units; abcde,
    // for example, gives abcd then (5 characters).
    const auto cut = [](const QString& start, int length) {
        return start + QStringLiteral("\u2026 (%1 characters)").arg(length);
    };
    QTest::newRow("four letters") << "abcd" << "abcd" << false;
    QTest::newRow("five letters") << "abcde" << cut("abcd", 5) << false;
    QTest::newRow("four accented letters") << e.repeated(4) << e.repeated(4) << false;
    // Four accented letters fill the eight units exactly; a fifth letter makes nine, so the text
    // is cut and shows 9 characters.
    QTest::newRow("and a fifth letter") << e.repeated(4) + "x" << cut(e.repeated(4), 9) << false;
    // The third cluster, e with six more acutes, is eight units and would bring the total to ten,
    // so only ab is kept.
    QTest::newRow("letter passing the units") << "ab" + e + acute.repeated(6) << cut("ab", 10) << false;
    // A single cluster longer than eight units is cut inside itself at the unit bound, keeping e
    // and seven acutes.
    QTest::newRow("one letter under many marks") << "e" + acute.repeated(20) << cut("e" + acute.repeated(7), 21) << false;
    // Each tremolo is two units, so e and three of them make seven, and a fourth would make nine;
    // the pair is never split, and 1 + 20 × 2 gives 41.
    QTest::newRow("never half a mark") << "e" + tremolo.repeated(20) << cut("e" + tremolo.repeated(3), 41) << false;
    // %1%2 reaches the four-cluster bound, and the expected text shows that the markers are not
    // filled in by the cut's own arg.
    QTest::newRow("markers of arguments") << "%1%2%3%4%5" << cut("%1%2", 10) << false;
    // Each break, with CR LF counted as one, separates three lines; two are kept, and the count is
    // three letters plus two breaks.
    for (const QString& lineBreak : {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
                                     QStringLiteral("\v"), QStringLiteral("\f"), QStringLiteral("\u0085"),
                                     QStringLiteral("\u2028"), QStringLiteral("\u2029")})
        QTest::addRow("lines by U+%04X%s", lineBreak.at(0).unicode(), lineBreak.size() > 1 ? " U+000A" : "")
            << "a" + lineBreak + "b" + lineBreak + "c" << cut("a" + lineBreak + "b", 3 + 2 * lineBreak.size()) << false;
    // A letter under more marks than writing has stands first with 31 of
    // them, and later not at all.
    QTest::newRow("letter under 31 marks") << e + acute.repeated(30) << e + acute.repeated(30) << true;
    QTest::newRow("letter under 32 marks") << e + acute.repeated(31) << cut(e + acute.repeated(30), 33) << true;
    // After another letter, the over-marked cluster is dropped whole: only a is kept, out of 34
    // units.
    QTest::newRow("and after a letter") << "a" + e + acute.repeated(31) << cut("a", 34) << true;
}

void TestPainting::excerptStopsAtTheFirstBoundPassed()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, line);
    // line selects the TextExcerpt::line bound; the other rows use eight units, four clusters and
    // two lines.
    QCOMPARE(excerpt(text, line ? TextExcerpt::line : TextExcerpt{8, 4, 2}), shown);
}

void TestPainting::excerptKeepsItsDirectionToItself_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("line"); // else eight units, four clusters, two lines
    // A left-to-right mark before the isolate.
    const QString fsi = QStringLiteral("\u200E\u2068"), pdi(QChar(0x2069));
    QTest::newRow("no control") << "a.b" << "a.b" << false;
    // A balanced isolate already keeps its direction to itself, so it is shown unchanged.
    QTest::newRow("an isolate closed") << QStringLiteral("a\u2067\u05D0\u2069b")
                                       << QStringLiteral("a\u2067\u05D0\u2069b") << true;
    // Text with a direction control is wrapped in the left-to-right mark, a first-strong isolate
    // and a closing pop directional isolate.
    QTest::newRow("override") << QStringLiteral("\u202Eabc") << fsi + QStringLiteral("\u202Eabc") + pdi << false;
    QTest::newRow("embedding") << QStringLiteral("\u202Babc") << fsi + QStringLiteral("\u202Babc") + pdi << false;
    QTest::newRow("embedding closed") << QStringLiteral("\u202Ba\u202Cb") << fsi + QStringLiteral("\u202Ba\u202Cb") + pdi
                                      << false;
    // An isolate's pop closes the embeddings inside it.
    QTest::newRow("isolate") << QStringLiteral("\u2067abc") << fsi + QStringLiteral("\u2067abc") + pdi + pdi << false;
    // The override sits inside the open isolate, so the extra pop closes both.
    QTest::newRow("override in an isolate")
        << QStringLiteral("\u2067\u202Ea") << fsi + QStringLiteral("\u2067\u202Ea") + pdi + pdi << false;
    // A pop with no isolate open is removed from the text before wrapping.
    QTest::newRow("pop of no isolate") << QStringLiteral("a\u2069\u202Eb") << fsi + QStringLiteral("a\u202Eb") + pdi
                                       << false;
    // Strong right-to-left letters alone also get the wrapper, as do the Arabic-Indic digits
    // below.
    QTest::newRow("right to left") << QStringLiteral("\u05D0\u05D1") << fsi + QStringLiteral("\u05D0\u05D1") + pdi
                                   << false;
    QTest::newRow("Arabic digits") << QStringLiteral("\u0661\u0662") << fsi + QStringLiteral("\u0661\u0662") + pdi
                                   << false;
    const QString cypriot = QString::fromUcs4(U"\U00010800");
    // A right-to-left letter outside the Basic Multilingual Plane, held as a surrogate pair, is
    // recognised too.
    QTest::newRow("right to left past the first plane") << cypriot << fsi + cypriot + pdi << false;
    // The wrapper closes before the newline, and the next paragraph, which has no controls, stays
    // bare.
    QTest::newRow("each paragraph") << QStringLiteral("\u202Ea\nb") << fsi + QStringLiteral("\u202Ea") + pdi + "\nb"
                                    << false;
    // The wrapper closes before the ellipsis and count; 7 is the length of the whole text.
    QTest::newRow("cut in an override") << QStringLiteral("\u202Eabcdef")
                                        << fsi + QStringLiteral("\u202Eabc") + pdi + QStringLiteral("\u2026 (7 characters)")
                                        << false;
    // Past the depth where the algorithm stops counting levels.
    const QString deep = QString(200, QChar(0x2067)) + QStringLiteral("a");
    // Each of the 200 open isolates gets its own pop, plus one for the wrapper, making 201.
    QTest::newRow("200 isolates") << deep << fsi + deep + QString(201, QChar(0x2069)) << true;
}

// Each place a file's text stands among the program's words: the words after
// it read as written, and a text that cannot turn them is shown as it is.
void TestPainting::excerptKeepsItsDirectionToItself()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, line);
    QCOMPARE(excerpt(text, line ? TextExcerpt::line : TextExcerpt{8, 4, 2}), shown);
    // isolated leaves text that is already isolated unchanged, so wrapping twice adds nothing.
    QCOMPARE(isolated(shown), shown);
    const QString longer = text + QStringLiteral(" and so on").repeated(20);
    const QString quoted = quotedForMessage(text), quotedLonger = quotedForMessage(longer.repeated(10));
    // Only uncut single-paragraph rows under the short bound are quoted exactly as excerpt shows
    // them.
    if (!line && !text.contains(QLatin1Char('\n')) && !shown.contains(QChar(0x2026)))
        QCOMPARE(quoted, QLatin1Char('"') + shown + QLatin1Char('"'));
    const QFontMetrics metrics(Fonts::standard);
    // Cut to fit 200 px of the standard font; the count is the full length, written in the
    // locale's number format.
    const QString cutToFit = iQFontMetrics::excerptToFit(metrics, longer, 200);
    QVERIFY(cutToFit.endsWith(QStringLiteral("\u2026 (%1 characters)").arg(QLocale().toString(longer.size()))));
    // Each with where the program's words begin.
    const QPair<QString, int> places[] = {
        {quoted, quoted.size() - 1},
        {quotedLonger, quotedLonger.lastIndexOf(QChar(0x2026))},
        {iQFontMetrics::elidedToFit(metrics, longer, 60), -1},
        {cutToFit, cutToFit.lastIndexOf(QChar(0x2026))}};
    // Each place is followed by program words with quotes and punctuation; directionFault checks
    // from the given index, or from the end when it is -1, and the test expects an empty result.
    for (const auto& place : places) {
        const QString fault =
            directionFault(place.first + QStringLiteral(" (said \"so\")."), place.second < 0 ? place.first.size() : place.second);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

VARO_TEST_MAIN(TestPainting)
#include "tst_painting.moc"
