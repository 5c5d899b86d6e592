// Printing on an installed printer and export as a PDF file.

#include "ReportView.h"

#include "Application.h"
#include "DocumentModel.h"
#include "FileUtilities.h"
#include "ReportPainter.h"
#include "ReportPreview.h"
#include "UserDialogs.h"
#include "WorkProgress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QToolButton>

#include <limits>

namespace {

void setUpPrinter(QPrinter* printer, QPrinter::OutputFormat format)
{
    printer->setCollateCopies(false);
    printer->setColorMode(QPrinter::Color);
    printer->setCreator(QStringLiteral("Kelvory %1 %2")
                            .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
    printer->setDocName(QString());
    printer->setFromTo(0, 0);
    printer->setFullPage(false);
    printer->setCopyCount(1);
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setOutputFileName(QString());
    printer->setOutputFormat(format);
    printer->setPageOrder(QPrinter::FirstPageFirst);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPrintRange(QPrinter::AllPages);
    printer->setResolution(600);
}

// Steps of layout between two looks at the events while a job lays out the
// pages it prints: some milliseconds' work.
const int layoutStepsPerSlice = 4096;

bool hasPages(const ReportLayoutRef& layout)
{
    return layout && layout->layoutThrough(1);
}

QString printingLabel(int first, int last)
{
    return QCoreApplication::translate("ReportView", "Printing %1 - %2").arg(first).arg(last);
}

// The PDF writer does not report failed writes (a full disk, say); a file
// cut short lacks the end-of-file mark that closes every PDF file.
bool isWholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.read(5).startsWith("%PDF-"))
        return false;
    file.seek(file.size() - 16);
    return file.read(16).contains("%%EOF");
}

// A layout of the job's own, begun on the model as it is now.
ReportLayoutRef laidOutAnew(const ReportLayoutRef& layout)
{
    const ReportLayoutRef fresh(
        new ReportLayout(layout->documentModel, layout->currentState, layout->viewPoint, layout->report));
    fresh->beginLayout();
    return fresh;
}

// Begun only as the first page is painted, so that a job begun again before
// it leaves no blank page behind.
bool beginPainting(QPainter* painter, QPrinter* target)
{
    if (!painter->begin(target))
        return false;
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    return true;
}

} // namespace

void ReportView::updatePrinters()
{
    printersInstalled = !Application::_availablePrinters.isEmpty();
    if (!printer && !pdfPrinter) {
        printer.reset(new QPrinter(Application::_defaultPrinter, QPrinter::ScreenResolution));
        setUpPrinter(printer.data(), QPrinter::NativeFormat);
        printDialog = new QPrintDialog(printer.data(), this);
        printDialog->setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize);
        printDialog->setPrintRange(QAbstractPrintDialog::AllPages);
        pdfPrinter.reset(new QPrinter(Application::_defaultPrinter, QPrinter::ScreenResolution));
        setUpPrinter(pdfPrinter.data(), QPrinter::PdfFormat);
    }
    if (!printButton)
        return;
    printButton->setEnabled(printer && !printing);
    if (!printer)
        printButton->setToolTip(tr("No printers available"));
    else
        printButton->setToolTip(printersInstalled ? tr("Send to printer") : tr("Export PDF file"));
}

void ReportView::printReport()
{
    if (printing)
        return;
    if (printDialog && printer && printersInstalled) {
        if (!openPrintDialogue())
            UserDialogs::information(this, tr("There is no report to print"));
    } else if (printer) {
        exportPDF();
    } else {
        UserDialogs::information(this, tr("There is no valid printer available"));
    }
}

void ReportView::exportPDF()
{
    if (!pdfPrinter)
        UserDialogs::information(this, tr("There is no valid PDF printer available"));
    else if (!openPDFExportDialogue())
        UserDialogs::information(this, tr("There is no report to export"));
}

bool ReportView::openPrintDialogue()
{
    const ReportLayoutRef layout = preview->reportLayout();
    if (!hasPages(layout))
        return false;
    // Until the report is laid out to its end, its last page is not known.
    printDialog->setMinMax(1, layout->isComplete() ? layout->pages.size() : std::numeric_limits<int>::max());
    if (printDialog->exec() == QDialog::Accepted)
        print(printer.data(), layout);
    return true;
}

bool ReportView::openPDFExportDialogue()
{
    const ReportLayoutRef layout = preview->reportLayout();
    if (!hasPages(layout))
        return false;
    QString filter;
    // The first export is offered the model's name.
    const QString start = pdfFileName.isEmpty()
                              ? Application::suggestedPath(QString(), documentModel ? documentModel->path() : QString())
                              : pdfFileName;
    QString target = UserDialogs::current().fileName(this, false, tr("PDF export"), start, tr("PDF (*.pdf)"), &filter);
    if (target.isEmpty())
        return true;
    // The platform's dialogue returns a name as typed, and has asked only
    // about that name; nothing is written over a file the suffix names unasked.
    if (QFileInfo(target).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        target += QStringLiteral(".pdf");
        if (QFileInfo::exists(target) && !UserDialogs::confirmReplacing(this, target))
            return true;
    }
    pdfFileName = target;

    // Written beside the target and renamed over it only when every page
    // was painted and the file is whole: a cancel or a failure leaves an
    // earlier file as it was.
    bool started = false, painted = false;
    QString reason;
    const bool written = writeFileAtomically(
        target,
        [&](const QString& partial) {
            started = true;
            pdfPrinter->setOutputFileName(partial);
            painted = print(pdfPrinter.data(), layout);
            pdfPrinter->setOutputFileName(QString());
            return painted && isWholePdf(partial);
        },
        &reason);
    // A cancelled job says nothing, and one that could not begin has said so.
    if (!written && (!started || painted))
        UserDialogs::information(this, withReason(tr("The report could not be printed."), reason));
    return true;
}

bool ReportView::print(QPrinter* target, ReportLayoutRef layout)
{
    if (!target || printing)
        return false;
    const QRect r = target->pageLayout().paintRectPixels(target->resolution()).normalized();
    if (r.width() < 73 || r.height() < 73 || !hasPages(layout))
        return false;

    // The job processes events between pages: the window stays open and
    // nothing starts a second job until it ends.
    printing = true;
    printButton->setEnabled(false);
    const auto finish = qScopeGuard([this] {
        printing = false;
        updatePrinters();
    });

    const int asked = target->toPage() > 0 ? target->toPage() : std::numeric_limits<int>::max();
    WorkProgress progress(this, printingLabel(qMax(1, target->fromPage()), layout->pages.size()),
                          layout->pages.size(), tr("Cancel"));
    const WorkHold held(layout->documentModel, this, tr("Printing..."));
    QPainter painter;
    const QRect page(0, 0, r.width(), r.height());
    const bool lastFirst = target->pageOrder() == QPrinter::LastPageFirst;
    // Each pass prints the report from its first page; a model edited
    // between two pages, as from another window, is printed anew, so that no
    // printed report shows the model of after beside the model of before.
    for (bool edited = true; edited;) {
        edited = false;
        // Pages not laid out yet are laid out first, a slice between events,
        // the count known so far shown: the last page, and so the order, is
        // known only at the report's end.
        while (!layout->isComplete() && layout->pages.size() < asked) {
            progress.serveEvents();
            if (progress.wasCanceled())
                return false;
            // Edited meanwhile: the job lays the model out anew in a layout
            // of its own, which no preview paints from.
            if (layout->isStale())
                layout = laidOutAnew(layout);
            layout->layoutMore(asked, layoutStepsPerSlice);
            progress.setLabelText(printingLabel(qMax(1, target->fromPage()), layout->pages.size()));
            progress.setMaximum(layout->pages.size());
        }
        const int n = layout->pages.size();
        const int first = qBound(1, target->fromPage(), n);
        const int last = qBound(1, target->toPage() > 0 ? target->toPage() : n, n);
        if (last < first)
            return false;
        progress.setLabelText(printingLabel(first, last));
        progress.setMaximum(last - first + 1);

        ReportPainter reportPainter(layout, unitSystem, structureView);
        int p = lastFirst ? last : first;
        for (int i = 0;; ++i) {
            progress.setValue(i);
            if (progress.wasCanceled())
                break;
            progress.serveEvents();
            if (!layout->isOfTheModel()) {
                // The pages so far end their job, and the next pass begins
                // another: a PDF file is written again from its start.
                if (painter.isActive())
                    painter.end();
                layout = laidOutAnew(layout);
                edited = true;
                break;
            }
            // A page is begun only to be painted: a job ended by an edit or a
            // cancel ends on its last painted page, not on a blank one.
            if (painter.isActive()) {
                target->newPage();
            } else if (!beginPainting(&painter, target)) {
                UserDialogs::information(this, tr("The report could not be printed."));
                return false;
            }
            reportPainter.paintPage(p, &painter, page);
            if (lastFirst ? p <= first : p >= last)
                break;
            p += lastFirst ? -1 : 1;
        }
    }
    painter.end();

    if (progress.wasCanceled()) {
        progress.setLabelText(tr("Cancelling..."));
        progress.serveEvents();
        target->abort();
        return false;
    }
    progress.setLabelText(tr("Finished"));
    progress.setCancelButtonText(QString());
    progress.setValue(progress.maximum());
    progress.serveEvents();
    Application::msleep(500);
    return true;
}
