/*
 * Lays out reports of cover and load-input chapters, prints them to PDF as the export does, and
 * reads the files back with pdftotext to check what a reader would see. blockInsidePlate opens the
 * bundled example 08 document, may overwrite its titles and each page's group, and then tests
 * every word's box against a plate worked out from the page geometry, and labels and force totals
 * against the raw text. refusedCasePrintsItsRefusal lowers ExpansionLimit::_testLoads for one row,
 * builds a three-member beam with two loadings and their combination, and checks the refusal or
 * the load count on both pages. initTestCase runs before the rows, so visual constants and model
 * resources are set up before any layout or painting.
 */
#include "ReportTesting.h"
#include "TestMain.h"

#include "DocumentXml.h"
#include "LoadCaseExpansion.h"
#include "ModelResources.h"
#include "NativeContainer.h"

#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

// The two cover pages as a reader gets them in a PDF file: every word of
// the information block inside the plate, whatever the titles, and every
// label and total of the block readable.
class tst_Covers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blockInsidePlate_data();
    void blockInsidePlate();
    void refusedCasePrintsItsRefusal_data();
    void refusedCasePrintsItsRefusal();
};

namespace {

// Reads the example from the resources; if the file or its content cannot be read, the document
// stays as newDocument made it, but its file name is set either way, so the caller's checks are
// what fail.
QSharedPointer<DocumentModel> example08()
{
    QSharedPointer<DocumentModel> document = newDocument();
    const QString path = QStringLiteral(":/example/08.KU.Two-storey Frame.varok");
    QByteArray text;
    ViewPoint view;
    CurrentState state;
    if (NativeContainer::readFile(path, &text) == NativeContainer::Status::Ok
        && DocumentXml::readContent(text, document.data(), &view, &state))
        document->incorporateDefaults();
    document->setFileName(path, QStringLiteral("08.KU.Two-storey Frame.varok"));
    return document;
}

// The first used load case with that name, or a null reference, which the caller's QVERIFY turns
// into a failure.
LoadCaseRef loadCaseNamed(const QSharedPointer<DocumentModel>& document, const QString& name)
{
    for (const LoadCaseRef& loadCase : document->usedLoadCases())
        if (loadCase->name() == name)
            return loadCase;
    return LoadCaseRef();
}

} // namespace

void tst_Covers::initTestCase()
{
    initialiseVisualConstants();
    initialiseModelResources();
}

void tst_Covers::blockInsidePlate_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("group");
    // An empty title list and group leave the example's own titles and groups as they are.
    QTest::newRow("example 08") << QStringList() << QString();
    // Long rows of words, one word too long for any line, and a long group name.
    const QString words = QStringLiteral("Continuous universal columns carrying floor beams at four metres and "
                                         "roof beams at seven and a half metres above the fixed bases");
    QTest::newRow("long titles") << QStringList{QStringLiteral("Project of a rigid-jointed steel building frame"),
                                                words,
                                                QStringLiteral("Reference"),
                                                QStringLiteral("FrameOnGridLineCBaysOneToTwoStoreysGroundToRoof"
                                                               "RevisionSevenCheckedAndApproved"),
                                                words + QStringLiteral(", with a second sentence as long again"),
                                                words}
                                 << QStringLiteral("Main frame on grid line C between the party walls, "
                                                   "both storeys and the roof");
}

void tst_Covers::blockInsidePlate()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, group);
    const QSharedPointer<DocumentModel> document = example08();
    const LoadCaseRef deadAndImposed = loadCaseNamed(document, QStringLiteral("Dead and imposed"));
    QVERIFY(deadAndImposed);
    // Six titles fill three rows of two: index 3, for instance, goes to setTitle(1, 1).
    for (int i = 0; i < titles.size(); ++i)
        document->titles()->setTitle(i / 2, i % 2, titles[i]);

    const ReportRef report(VaroObject::make<Report>());
    // Two chapters, each expected to lay out as one page, hence the comparison with 2 below.
    for (const QString& chapter : {Report::ChapterGroupCover, Report::ChapterLoadCaseCover})
        report->rootBlock()->insertItem(Report::ReportItemRef(new Report::ReportItem(chapter)), {});
    const QSharedPointer<CurrentState> state(new CurrentState);
    state->setLoadCase(deadAndImposed);
    const ReportLayoutRef layout(new ReportLayout(document, state, ViewPointRef(new ViewPoint), report));
    layout->layoutPages();
    QCOMPARE(layout->pages.size(), 2);
    // Overwrites the group of each page's first item after layout, so the long name is only met
    // when painting.
    if (!group.isEmpty())
        for (ReportLayout::Page& page : layout->pages)
            page[0].group = GroupRef(VaroObject::make<GeometryGroup>(group));

    // As the export prints: A4 at 600 dpi, each page painted into the printable area.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("covers.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    setUpPdfPrinter(&printer, path);
    printPages(&printer, layout, document->unitSystem());
    // The printable area at the 600 dpi that setUpPdfPrinter sets by default; page is that area
    // moved to the origin, as printPages paints into it.
    const QRect r = printer.pageLayout().paintRectPixels(600).normalized();
    const QRect page(0, 0, r.width(), r.height());

    // The plate: the page less a header band of 6.35 mm and a footer band of
    // 8.47 mm, inset by 1.27 mm, in points from the paper's corner.
    const auto mm = [](double mm) { return qRound(600 * mm / 25.4); };
    // mm converts to 600 dpi pixels: 6.35 mm gives qRound(150.0) = 150, 8.47 mm gives
    // qRound(200.07) = 200, and 1.27 mm gives 30.
    const QRect content(QPoint(0, mm(6.35)), QPoint(page.right(), page.bottom() - mm(8.47)));
    const QRect plate = layout->pages[0][0].deviceFrame(content).adjusted(mm(1.27), mm(1.27), -mm(1.27), -mm(1.27));
    const QPointF origin = printer.pageLayout().paintRect(QPageLayout::Point).topLeft();
    // pdftotext measures in points from the paper's corner, so the pixel plate is scaled by 72 /
    // 600 (30 px is 3.6 pt) and shifted by the printable area's offset.
    const QRectF platePoints(origin + QPointF(plate.topLeft()) * 72.0 / 600.0, QSizeF(plate.size()) * 72.0 / 600.0);

    const QList<QList<Word>> pages = wordsOfPages(path);
    QCOMPARE(pages.size(), 2);
    for (int n = 0; n < 2; ++n) {
        const QList<Word>& words = pages[n];
        // More than 20 words on each page keeps an empty or failed extraction from passing the
        // loop below unchecked.
        QVERIFY(words.size() > 20);
        for (const Word& word : words) {
            // The header and footer bands hold the file name and the page number.
            if (word.box.bottom() < platePoints.top() || word.box.top() > platePoints.bottom())
                continue;
            // Half a point of slack on each side allows for the rounding in pdftotext's boxes.
            QVERIFY2(platePoints.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box),
                     qPrintable(QStringLiteral("page %1: \"%2\" at %3, %4 - %5, %6 outside the plate")
                                    .arg(n + 1)
                                    .arg(word.text)
                                    .arg(word.box.left())
                                    .arg(word.box.top())
                                    .arg(word.box.right())
                                    .arg(word.box.bottom())));
        }
    }

    // simplified collapses line breaks and runs of spaces, so a label and its values on one
    // printed row match as single-spaced text.
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}).simplified();
    for (const char* label : {"Node count", "Member count", "Mass", "Total", "Analysed", "Reported", "Point loads:",
                                 "Trapezoid loads:", "Gross force", "Net force", "Fx", "Fy", "Fz"})
        QVERIFY2(text.contains(QLatin1String(label)), label);
    // Dead and imposed: 24 kN/m on both floor beams and 12 kN/m on both roof
    // beams, each 6 m long: (24 + 24 + 12 + 12) × 6 = 432 kN downwards.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Gross force 0\\.000 432\\.000 0\\.000 kN"))));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Net force 0\\.000 -432\\.000 0\\.000 kN"))));
    // With the example's own titles, its description must appear; with the long titles, the word
    // too long for any line must still be printed whole.
    if (titles.isEmpty())
        QVERIFY(text.contains(QStringLiteral("Two bays of 6 m, storeys of 4 m and 3.5 m:")));
    else
        QVERIFY(text.contains(QStringLiteral("RevisionSevenCheckedAndApproved")));
}

void tst_Covers::refusedCasePrintsItsRefusal_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("refusal");
    // The combination walks the three loads of each of its two loadings.
    QTest::newRow("one past the limit")
        << qint64(5) << 1.0
        << "The load cases of this model would make at least 6 loads, more than the 5 that one analysis can make.";
    QTest::newRow("at the limit") << qint64(6) << 1.0 << QString();
    QTest::newRow("far past the limit")
        << qint64(1) << 1.0
        << "The load cases of this model would make at least 6 loads, more than the 1 that one analysis can make.";
    // 1e306 × 1,000 N passes the largest double.
    QTest::newRow("past the range") << qint64(0) << 1e306
                                    << "The combination \"Both\" cannot be analysed: its factors pass the largest "
                                       "number this program can hold.";
}

// The cover and the load input of a combination the expansion refuses say
// what it said, and one it expands counts its loads.
void tst_Covers::refusedCasePrintsItsRefusal()
{
    QFETCH(qint64, limit);
    QFETCH(double, factor);
    QFETCH(QString, refusal);
    // Set before the document is built, and reset by the guard even when a QVERIFY returns early.
    ExpansionLimit::_testLoads = limit;
    const auto restored = qScopeGuard([] { ExpansionLimit::_testLoads = 0; });
    ReportDocument d;
    const QList<MemberRef> members = d.beam(3);
    const LoadingRef live(VaroObject::make<Loading>("Live"));
    const CombinationRef both(VaroObject::make<Combination>("Both"));
    // The row's factor applies to the loading that d.load uses; Live keeps a factor of 1.
    both->setFactors({{d.loading, factor}, {live, 1.0}});
    d.document->libraries()->loadCaseLibrary()->appendAll({live, both});
    for (const MemberRef& member : members) {
        d.load<PointLoad>(member, {{0.5, -1000.0}});
        // d.load always puts its loads in d.loading, so the Live loads are made with pairsLoad and
        // appended directly.
        d.document->structureModel()->appendObjects(
            {pairsLoad(LoadRef(VaroObject::make<PointLoad>(member)), {{0.25, -1000.0}}, live)});
    }
    const ReportLayoutRef layout =
        d.layoutReport(ReportDocument::reportFor({both}, {Report::ChapterLoadCaseCover, Report::ChapterLoadInput}));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("refusal.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    // 300 dpi is enough here, as only the text is read back and no positions are checked.
    setUpPdfPrinter(&printer, path, 300);
    printPages(&printer, layout, d.document->unitSystem());
    // Each page's text in reading order, less the marks that set a text's direction.
    QCOMPARE(layout->pages.size(), 2);
    QStringList pages;
    for (const QString& page : {QStringLiteral("1"), QStringLiteral("2")}) {
        // -f and -l with the same number extract one page at a time, so each message can be
        // checked against its own page.
        QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-f"), page,
                                                        QStringLiteral("-l"), page, path, QStringLiteral("-")});
        // \p{Cf} matches Unicode format characters, such as the direction marks, which would
        // otherwise split the sentences being searched for.
        text.remove(QRegularExpression(QStringLiteral("\\p{Cf}")));
        pages << text.simplified();
    }
    if (refusal.isEmpty()) {
        // Expanded: the cover counts all 6 point loads, and neither page carries wording from a
        // refusal.
        QVERIFY2(pages[0].contains(QStringLiteral("Point loads: 6")), qPrintable(pages[0]));
        for (const QString& page : pages)
            QVERIFY2(!page.contains(QStringLiteral("cannot")) && !page.contains(QStringLiteral("would make")),
                     qPrintable(page));
        return;
    }
    // Refused: the cover gives the refusal and counts no point loads, and the load input page
    // repeats the refusal.
    QVERIFY2(pages[0].contains(refusal) && pages[0].contains(QStringLiteral("Point loads: 0")), qPrintable(pages[0]));
    QVERIFY2(pages[1].contains(refusal), qPrintable(pages[1]));
    // The load input page then holds one item only.
    QCOMPARE(layout->pages[1].size(), 1);
}

VARO_TEST_MAIN(tst_Covers)
#include "tst_covers.moc"
