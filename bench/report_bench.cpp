#include "ReportBenchModels.h"

#include "FoundationMetaTypes.h"
#include "EditingActions.h"
#include "ModelMetaTypes.h"
#include "ReportButton.h"
#include "ReportModel.h"
#include "ReportPreview.h"
#include "ReportView.h"
#include "SelectionModel.h"
#include "StructureView.h"
#include "TextExcerpt.h"
#include "Titles.h"
#include "UserDialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/resource.h>

// Lays out a report of all chapters for a regular building frame and for a
// shipped example and paints its pages at 300 dpi, timing each page by its
// kind: covers (group and load case), input (member, node and load data),
// results (member and node results) and overviews (reactions, deflections,
// shear forces, bending moments). A page should cost what it shows, so
// input and result pages of the 16 × 16 × 16 frame should take about as
// long as those of the 4 × 4 × 4 one (the ratio row); covers and overviews
// show every member and so cost more. The preview rows paint the pages as
// the report editor's preview does: 72 dpi, smoothed. The whole-PDF row
// writes every page of the report as the export does (A4, 600 dpi); the
// rendered row paints the example with a real 3D view, whose pictures are
// captured, and runs only on a display (Xvfb with LIBGL_ALWAYS_SOFTWARE=1).
// Per-page times are medians over up to 24 pages of each kind, spread over
// the report. The first-page rows open the report window on a model of
// thousands of load cases, and preview a report of all chapters for all of
// them: the window's opening, the preview's first pages and painting the
// first, which should each take a fraction of a second, whatever the model.

namespace {

enum PageKind { Covers, Input, Results, Overviews, PageKinds };
const char* const kindNames[PageKinds] = {"cover_ms", "input_ms", "results_ms", "overview_ms"};

PageKind kindOf(const ReportLayout::Page& page)
{
    const QString chapter = page.isEmpty() ? QString() : page.first().chapter;
    if (chapter == Report::ChapterGroupCover || chapter == Report::ChapterLoadCaseCover)
        return Covers;
    if (chapter == Report::ChapterMemberInput || chapter == Report::ChapterNodeInput
        || chapter == Report::ChapterLoadInput)
        return Input;
    if (chapter == Report::ChapterMemberGraphicalResults || chapter == Report::ChapterNodeGraphicalResults)
        return Results;
    return Overviews;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A page image and how it is painted.
struct Target
{
    QSize size;
    int dpi;
    QPainter::RenderHints hints;

    QImage image() const
    {
        QImage result(size, QImage::Format_RGB32);
        result.setDotsPerMeterX(qRound(dpi / 0.0254));
        result.setDotsPerMeterY(qRound(dpi / 0.0254));
        return result;
    }
};

const Target a4At300dpi{QSize(2480, 3508), 300, {}};
const Target preview{QSize(504, 720), 72,
                     QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform
                         | QPainter::Qt4CompatiblePainting};

struct PageTimes
{
    double medianMs[PageKinds] = {};
    int pages = 0, plates = 0;
    double layoutMs = 0.0;
};

// Paints up to `perKind` pages of each kind, evenly spread, with one painter
// as a print job does, and keeps the median time of each kind.
PageTimes timePages(const QSharedPointer<DocumentModel>& document, const ViewPoint& view,
                    const Target& target = a4At300dpi, const QSharedPointer<StructureView>& structureView = {},
                    int perKind = 24)
{
    PageTimes result;
    QElapsedTimer timer;
    timer.start();
    const ReportLayoutRef layout = layOut(document, allChaptersReport(document), view);
    result.layoutMs = timer.nsecsElapsed() * 1e-6;
    result.pages = layout->pages.size();
    for (const ReportLayout::Page& page : layout->pages)
        result.plates += page.size();

    QVector<int> pagesOfKind[PageKinds];
    for (int i = 0; i < layout->pages.size(); ++i)
        pagesOfKind[kindOf(layout->pages.at(i))].append(i + 1);
    QImage image = target.image();
    ReportPainter painter(layout, document->unitSystem(), structureView);
    for (int kind = 0; kind < PageKinds; ++kind) {
        const QVector<int>& all = pagesOfKind[kind];
        const int count = std::min(perKind, all.size());
        std::vector<double> times;
        for (int i = 0; i < count; ++i) {
            const int page = all.at(int(qint64(i) * all.size() / count));
            image.fill(Qt::white);
            QPainter onto(&image);
            onto.setRenderHints(target.hints);
            timer.restart();
            painter.paintPage(page, &onto, image.rect());
            times.push_back(timer.nsecsElapsed() * 1e-6);
        }
        result.medianMs[kind] = median(times);
    }
    return result;
}

void report(benchmark::State& state, const PageTimes& times)
{
    state.counters["pages"] = times.pages;
    state.counters["plates"] = times.plates;
    state.counters["layout_ms"] = times.layoutMs;
    for (int kind = 0; kind < PageKinds; ++kind)
        state.counters[kindNames[kind]] = times.medianMs[kind];
}

// Frames are analysed once and shared by the rows.
QSharedPointer<DocumentModel> frame(int n)
{
    static QMap<int, QSharedPointer<DocumentModel>> frames;
    if (!frames.contains(n))
        frames.insert(n, analysed(buildingFrame(n)));
    return frames.value(n);
}

const PageTimes& frameTimes(int n, bool onPreview = false)
{
    static QMap<int, PageTimes> times[2];
    QMap<int, PageTimes>& kept = times[onPreview];
    if (!kept.contains(n))
        kept.insert(n, timePages(frame(n), obliqueView(), onPreview ? preview : a4At300dpi));
    return kept[n];
}

void BM_BuildingFrame(benchmark::State& state)
{
    for (auto _ : state)
        report(state, frameTimes(int(state.range(0))));
}
BENCHMARK(BM_BuildingFrame)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildingFramePreview(benchmark::State& state)
{
    for (auto _ : state)
        report(state, frameTimes(int(state.range(0)), true));
}
BENCHMARK(BM_BuildingFramePreview)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// Per-page time of the 16 × 16 × 16 frame over that of the 4 × 4 × 4 one, by
// kind, at 300 dpi and (preview_…) as the preview paints.
void BM_PerPageRatio16To4(benchmark::State& state)
{
    for (auto _ : state)
        for (const bool onPreview : {false, true}) {
            const PageTimes& small = frameTimes(4, onPreview);
            const PageTimes& large = frameTimes(16, onPreview);
            for (int kind = 0; kind < PageKinds; ++kind) {
                const QByteArray name = (onPreview ? QByteArray("preview_") : QByteArray())
                                        + QByteArray(kindNames[kind]).replace("_ms", "_ratio");
                state.counters[name.constData()] =
                    small.medianMs[kind] > 0.0 ? large.medianMs[kind] / small.medianMs[kind] : 0.0;
            }
        }
}
BENCHMARK(BM_PerPageRatio16To4)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every page into one PDF file, as the export writes it. Run this row alone
// for its peak memory: the process's peak includes the rows before it.
void BM_WholePdf(benchmark::State& state)
{
    const QSharedPointer<DocumentModel> document = frame(int(state.range(0)));
    const ReportLayoutRef layout = layOut(document, allChaptersReport(document), obliqueView());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    double seconds = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setColorMode(QPrinter::Color);
        printer.setResolution(600);
        const QRect r = printer.pageLayout().paintRectPixels(printer.resolution()).normalized();
        QPainter painter(&printer);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        ReportPainter reportPainter(layout, document->unitSystem(), {});
        for (int page = 1; page <= layout->pages.size(); ++page) {
            if (page > 1)
                printer.newPage();
            reportPainter.paintPage(page, &painter, QRect(0, 0, r.width(), r.height()));
        }
        painter.end();
        seconds = timer.nsecsElapsed() * 1e-9;
    }
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pages"] = layout->pages.size();
    state.counters["seconds"] = seconds;
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    state.counters["ms_per_page"] = seconds * 1e3 / std::max(1, layout->pages.size());
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_WholePdf)->Arg(4)->Arg(12)->Iterations(1)->Unit(benchmark::kMillisecond);

// Waits for the window's queued work, as its event loop would run it.
double msToServeEvents(QElapsedTimer* timer)
{
    timer->restart();
    QCoreApplication::processEvents();
    return timer->nsecsElapsed() * 1e-6;
}

// 0: a chain of 1,000 combinations, each the one before and one more
// loading; 1: 50,000 loadings of a load each and one combination of all.
// The report is of every chapter for every used load case; with 1 as its
// second argument, only of the cover and loads of the last case, the
// combination that holds all the loads.
void BM_FirstPage(benchmark::State& state)
{
    const bool chained = state.range(0) == 0;
    const QSharedPointer<DocumentModel> document = manyLoadCases(chained ? 1000 : 50000, chained);
    const QList<LoadCaseRef> used = document->usedLoadCases();
    ReportRef report = allChaptersReport(document);
    if (state.range(1) == 1) {
        report = VaroObject::make<Report>();
        const Report::ReportBlockRef block(new Report::ReportBlock);
        block->insertLoadCase(used.last(), {});
        for (const QString& chapter : {Report::ChapterLoadCaseCover, Report::ChapterLoadInput})
            block->insertItem(Report::ReportItemRef(new Report::ReportItem(chapter)), {});
        report->rootBlock()->insertItem(Report::ReportItemRef(new Report::ReportItem(QString(), block)), {});
    }
    document->reportModel()->appendReports({report});
    // What any first window costs once (its 3D view's context, fonts, icons) is not the model's.
    static const bool warmed = [] {
        ReportView view(QSharedPointer<UnitSystem>(new UnitSystem), CurrentStateRef(new CurrentState));
        view.show();
        QCoreApplication::processEvents();
        return true;
    }();
    Q_UNUSED(warmed)
    // The model's own announcements, which an open window would have heard before.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ReportView view(document->unitSystem(), CurrentStateRef(new CurrentState));
        view.setDocumentModel(document);
        view.setViewPoint(ViewPointRef(new ViewPoint(obliqueView())));
        view.resize(1300, 900);
        view.show();
        state.counters["window_ms"] = timer.nsecsElapsed() * 1e-6;
        state.counters["window_events_ms"] = msToServeEvents(&timer);
        timer.restart();
        view.findChild<QWidget*>("FormatView")->findChild<ReportButton*>("OpenPreview")->click();
        state.counters["preview_ms"] = timer.nsecsElapsed() * 1e-6;
        state.counters["preview_events_ms"] = msToServeEvents(&timer);
        const ReportLayoutRef layout = view.findChild<ReportPreview*>("Preview")->reportLayout();
        state.counters["pages_laid_out"] = layout->pages.size();
        QImage image = preview.image();
        image.fill(Qt::white);
        QPainter onto(&image);
        onto.setRenderHints(preview.hints);
        ReportPainter painter(layout, document->unitSystem(), {});
        timer.restart();
        painter.paintPage(1, &onto, image.rect());
        state.counters["first_page_paint_ms"] = timer.nsecsElapsed() * 1e-6;
    }
    state.counters["load_cases"] = used.size();
    // Of the preview, what the expansion of the last case's loads takes alone.
    QElapsedTimer timer;
    timer.start();
    const int loads = document->loadsInLoadCase(used.last()).size();
    state.counters["last_case_expansion_ms"] = timer.nsecsElapsed() * 1e-6;
    state.counters["last_case_loads"] = loads;
}
BENCHMARK(BM_FirstPage)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

QSharedPointer<DocumentModel> example(ViewPoint* view)
{
    return analysed(exampleModel(QStringLiteral(":/example/08.KU.Two-storey Frame.varok"), view));
}

void BM_Example(benchmark::State& state)
{
    ViewPoint view;
    const QSharedPointer<DocumentModel> document = example(&view);
    for (auto _ : state)
        report(state, timePages(document, view));
}
BENCHMARK(BM_Example)->Iterations(1)->Unit(benchmark::kMillisecond);

// The group cover's picture is rendered by the 3D view and captured.
void BM_ExampleRendered(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs a display");
        return;
    }
    ViewPoint view;
    const QSharedPointer<DocumentModel> document = example(&view);
    const QSharedPointer<StructureView> structureView(
        new StructureView(document->unitSystem(), CurrentStateRef(new CurrentState), nullptr));
    structureView->hide();
    structureView->setViewPoint(ViewPointRef(new ViewPoint(view)));
    structureView->setDocumentModel(document);
    for (auto _ : state) {
        report(state, timePages(document, view, a4At300dpi, structureView));
        // Page 1 is the group cover: its picture is captured, then painted again.
        const ReportLayoutRef layout = layOut(document, allChaptersReport(document), view);
        ReportPainter painter(layout, document->unitSystem(), structureView);
        QImage image = a4At300dpi.image();
        for (const char* counter : {"group_cover_first_ms", "group_cover_again_ms"}) {
            QPainter target(&image);
            QElapsedTimer timer;
            timer.start();
            painter.paintPage(1, &target, image.rect());
            state.counters[counter] = timer.nsecsElapsed() * 1e-6;
        }
    }
    structureView->clearDocumentModel();
}
BENCHMARK(BM_ExampleRendered)->Iterations(1)->Unit(benchmark::kMillisecond);

// The worst names a file may give (args: 0 a letter under 300,000 accents,
// 1 3.9 million letters, 2 100,000 lines, 3 markup) shown in each place a
// name is drawn, beside the same places for a short name (plain_…): the 1 × 1
// frame's pages, whose supports, load case, material, titles and file carry
// the name; the report window opened on it; the view's frame with a support
// selected (with a display only); a message that quotes the name whole.
void BM_ForgedName(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QString forged = kind == 0   ? QStringLiteral("a") + QString(300000, QChar(0x0301))
                           : kind == 1 ? QString(3900000, QLatin1Char('n'))
                           : kind == 2 ? QStringLiteral("Line\u2028").repeated(100000)
                                       : QStringLiteral("<img src='x' width='6000' height='6000'>");
    // The fastest of five, the others slowed by what else the machine does.
    const auto msOf = [](const std::function<void()>& work) {
        double fastest = 1e300;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            work();
            fastest = std::min(fastest, timer.nsecsElapsed() * 1e-6);
        }
        return fastest;
    };
    for (auto _ : state)
        for (const bool plain : {true, false}) {
            const QString name = plain ? QStringLiteral("Imposed") : forged;
            const QString prefix = plain ? QStringLiteral("plain_") : QString();
            const auto count = [&](const char* counter, double ms) {
                state.counters[(prefix + QLatin1String(counter)).toUtf8().constData()] = ms;
            };
            const QSharedPointer<DocumentModel> document = buildingFrame(1);
            document->loadCases().value(0)->setName(name);
            for (const NodeRef& node : document->structureModel()->nodes())
                if (node->support())
                    node->setSupport(VaroObject::make<Support>(name, node->support()->dof()));
            document->structureModel()->members().value(0)->sectionType()->material()->setNames({name});
            document->titles()->setTitle(0, 0, name);
            document->titles()->setTitle(0, 1, name);
            document->setFileName(QStringLiteral("/models/frame.varou"), name + QStringLiteral(".varou"));
            analysed(document);
            const PageTimes pages = timePages(document, obliqueView());
            count("cover_ms", pages.medianMs[Covers]);
            count("input_ms", pages.medianMs[Input]);
            count("results_ms", pages.medianMs[Results]);
            count("window_ms", msOf([&] {
                      ReportView window(document->unitSystem(), CurrentStateRef(new CurrentState));
                      window.setDocumentModel(document);
                      window.resize(1024, 640);
                      window.show();
                      QCoreApplication::processEvents();
                  }));
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                const CurrentStateRef current(new CurrentState);
                StructureView view(document->unitSystem(), current, nullptr);
                view.setDocumentModel(document);
                view.setViewPoint(ViewPointRef(new ViewPoint(obliqueView())));
                view.resize(800, 600);
                view.show();
                EditingActions::of(document.data())->actionSelectObjects({document->structureModel()->nodes().first()});
                QCoreApplication::processEvents();
                view.repaint();
                count("view_frame_ms", msOf([&] { view.repaint(); }));
                view.clearDocumentModel();
            }
            const QString message = QStringLiteral("The name ") + name + QStringLiteral(" is");
            count("box_ms", msOf([&] {
                      const QScopedPointer<QMessageBox> box(UserDialogs::createMessageBox(
                          nullptr, QMessageBox::Information, message, QMessageBox::Ok, QMessageBox::Ok));
                      box->resize(box->sizeHint());
                      box->grab();
                  }));
        }
}
BENCHMARK(BM_ForgedName)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Off screen unless there is a display for the rendered row.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    registerFoundationMetaTypes();
    registerModelMetaTypes();
    initialiseReportBench();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
