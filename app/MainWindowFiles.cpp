#include "MainWindow.h"

#include "Application.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "DocumentXml.h"
#include "FileUtilities.h"
#include "NativeContainer.h"
#include "TextExcerpt.h"
#include "StructureModel.h"
#include "TransferReader.h"
#include "UnitSystem.h"
#include "UserDialogs.h"
#include "ViewPoint.h"
#include "WorkProgress.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUndoStack>

#include <memory>
#include <new>

namespace {

const QString transferFileSuffix = QStringLiteral("varox");
const QString templateModel = QStringLiteral(":/templateDefault.varok");

// The text after the last '.' of the file's own name: a dot in a folder's
// name is no suffix, and a name without a dot has none.
QString suffixOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The path with the native suffix in place of its own.
QString withNativeSuffix(const QString& path)
{
    const QString suffix = suffixOf(path);
    return (suffix.isEmpty() ? path : path.chopped(suffix.size() + 1)) + QLatin1Char('.') + _nativeFileSuffix;
}

QString notAFileMessage(const QString& path)
{
    return QCoreApplication::translate("MainWindow", "'%1' is a folder, pipe or device rather than a model file "
                                                     "and has not been loaded.")
        .arg(isolated(path));
}

// Why nothing is written at the path: a folder, a pipe or a device is there.
QString notWritableMessage(const QString& path)
{
    const int cause = QFileInfo(path).isDir() ? EISDIR : int(FileError::notAFile);
    return withReason(QCoreApplication::translate("MainWindow", "The model could not be saved."),
                      describeFileError(cause, path));
}

// The progress of file work shown in the window, made only for work of the
// size given at least, and the window's note of it for as long as it lives.
std::unique_ptr<WorkProgress> showWork(QWidget* window, WorkProgress** note, qint64 size, qint64 shownFrom,
                                       const QString& label, int maximum)
{
    std::unique_ptr<WorkProgress> progress(size < shownFrom ? nullptr : new WorkProgress(window, label, maximum));
    *note = progress.get();
    return progress;
}

// Notes an edit of the document, made in any window, for as long as it lives.
class EditWatch
{
public:
    explicit EditWatch(const DocumentModel& document)
        : connections{watch(document.structureUndoStack().data()), watch(document.reportUndoStack().data())}
    {
    }
    ~EditWatch()
    {
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
    }
    Q_DISABLE_COPY(EditWatch)
    bool seen() const { return edited; }

private:
    QMetaObject::Connection watch(QUndoStack* stack)
    {
        return QObject::connect(stack, &QUndoStack::indexChanged, [this] { edited = true; });
    }

    bool edited = false;
    const QMetaObject::Connection connections[2];
};

} // namespace

int MainWindow::_savingShownFrom = 16384;
qint64 MainWindow::_openingShownFrom = qint64(1) << 17;

// ---- File names and dialogs

QString MainWindow::getFileName(const QString& startPath, const QStringList& filters, bool open)
{
    const auto firstFilterWith = [&filters](const QString& suffix) {
        for (const QString& filter : filters)
            if (filter.contains(suffix, Qt::CaseInsensitive))
                return filter;
        return QString();
    };
    QString filter = firstFilterWith(_nativeFileSuffix);
    QString start = open ? Application::existingFolder(directory) : startPath;
    if (QFileInfo(startPath).isFile()) {
        start = startPath;
        const QString suffix = suffixOf(startPath);
        // A model read from another format is offered under its own name in
        // the native one, never over the file it was read from.
        if (!open && !_exportFileSuffixes.contains(suffix, Qt::CaseInsensitive))
            start = withNativeSuffix(startPath);
        const QString matching = suffix.isEmpty() ? QString() : firstFilterWith(suffix);
        if (!matching.isEmpty())
            filter = matching;
    }
    // Saving completes the name and checks what it names before it asks about replacing.
    const QString chosen =
        UserDialogs::current().fileName(this, open, open ? tr("Open file") : tr("Save file"), start,
                                        filters.join(QStringLiteral(";;")), &filter, open);
    const QFileInfo info(chosen);
    if (info.exists() && !info.isFile()) {
        // A pipe can be picked like a file; it is no model, and the user is told why nothing opens.
        if (open)
            displayInformationMessage(notAFileMessage(chosen));
        else
            displayWarningMessage(notWritableMessage(chosen));
        return QString();
    }
    return chosen;
}

// ---- Opening

bool MainWindow::openFile(QString path, bool untitled)
{
    if (atWork())
        return false;
    if (path.isEmpty()) {
        path = getFileName(previousFileName(), _importFileFilters, true);
        if (path.isEmpty())
            return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        displayInformationMessage(tr("File '%1' can not be found and has not been loaded.").arg(isolated(path)));
        return false;
    }
    if (!info.isFile()) {
        displayInformationMessage(notAFileMessage(path));
        return false;
    }

    // A file is read into one model only. The window showing it comes
    // forward, and reads it again when another program has changed it since;
    // reading again comes after the save question, so that what a Save
    // answer writes is what is read. A file another window saves or opens
    // is that window's.
    bool rereading = false;
    if (!untitled) {
        if (QString claimed; windowClaimingFile(path, &claimed)) {
            displayInformationMessage(tr("The file '%1' is open in another window. The model has not been loaded.")
                                          .arg(isolated(QDir::toNativeSeparators(claimed))));
            return false;
        }
        MainWindow* showing = showsFile(path) ? this : windowShowingFile(path, nullptr);
        const bool changed = showing && showing->document->fileStamp().bytesDifferAt(path);
        if (showing && (showing != this || (!changed && openDocumentCount(document.data()) > 1))) {
            showing->bringForward();
            if (changed)
                showing->offerToReadAgain();
            return false;
        }
        rereading = showing == this;
    }
    const FileClaim claim(this, untitled ? QString() : path);
    if (rereading && !allowCurrentDocumentToClose(true))
        return false;
    // What another window on the model edits from the answer on is asked about again.
    const std::unique_ptr<EditWatch> edits(rereading ? new EditWatch(*document) : nullptr);

    const QString suffix = suffixOf(path);
    FileStamp stamp;
    // Born busy, so its analysis stays idle until the document is installed.
    QSharedPointer<DocumentModel> newDocument(new DocumentModel(units));
    QSharedPointer<ViewPoint> newViewPoint(new ViewPoint);
    QSharedPointer<CurrentState> newCurrentState(new CurrentState);
    if (_nativeFileSuffixes.contains(suffix, Qt::CaseInsensitive)) {
        // A large file is read beside the window, which serves its events,
        // and its model built between them; what asks questions comes after.
        const QString label = tr("Opening the model...");
        const std::unique_ptr<WorkProgress> progress =
            showWork(this, &fileWork, info.size(), _openingShownFrom, label, 0);
        const auto shown = qScopeGuard([this] { fileWork = nullptr; });
        const WorkHold held(rereading && progress ? document : DocumentModelRef(), this, label);
        qint64 compressedSize = -1;
        const QByteArray text = readNativeFile(path, &stamp, &compressedSize);
        if (text.isEmpty())
            return false;
        bool outOfMemory = false;
        QString tooLarge;
        QString error;
        if (!readXMLDocumentFile(text, newDocument, newViewPoint, newCurrentState, &outOfMemory, &tooLarge, &error,
                                 compressedSize)) {
            // A sound container around damaged XML is as corrupt as a bad checksum; the reader says where.
            displayInformationMessage(
                outOfMemory         ? withReason(NativeContainer::messageFor(NativeContainer::Status::OutOfMemory),
                                                 describeFileError(ENOMEM, path))
                : !tooLarge.isEmpty() ? tooLarge
                                      : withReason(NativeContainer::messageFor(NativeContainer::Status::Corrupt), error));
            return false;
        }
    } else if (suffix.compare(transferFileSuffix, Qt::CaseInsensitive) == 0) {
        stamp = FileStamp::of(path);
        stamp.checksum = FileStamp::checksumOfFile(path);
        if (!readTransferFile(path, newDocument))
            return false;
    } else if (suffix.isEmpty()) {
        displayInformationMessage(tr("File '%1' has no suffix to tell its format and has not been loaded.")
                                      .arg(isolated(info.fileName())));
        return false;
    } else {
        displayInformationMessage(tr("Unrecognised file suffix (.%1). The file has not been loaded.").arg(excerpt(suffix)));
        return false;
    }

    // Edited meanwhile: the save question again, and what it leaves read again.
    if (edits && edits->seen()) {
        newDocument.reset();
        return openFile(path);
    }
    const QSharedPointer<DocumentModel> replaced = document;
    if (!clearCurrentDocumentModel(rereading))
        return false;
    *state = *newCurrentState;
    // A model read has them already; an import was held to the save's limits with them.
    newDocument->incorporateDefaults();
    // An import stays one undoable step, marked clean below like any opened model.
    setDocumentModel(newDocument);
    setViewPoint(newViewPoint);
    setFileName(untitled ? QString() : path);
    // The other windows on the model read again show what was read, each from its own view.
    if (rereading)
        for (MainWindow* window : windowsShowing(replaced.data())) {
            const ViewPointRef ownView(window->view ? new ViewPoint(*window->view) : new ViewPoint(*newViewPoint));
            window->clearCurrentDocumentModel(true);
            *window->state = *newCurrentState;
            window->setDocumentModel(newDocument);
            window->setViewPoint(ownView);
            window->updateForFileName(path, newDocument->leafName(true));
        }
    newDocument->setFileStamp(untitled ? FileStamp() : stamp);
    newDocument->clearModifiedState();
    newDocument->lowerBusyCount();
    return true;
}

void MainWindow::offerToReadAgain()
{
    const QString question = tr("The file '%1' has been changed by another program since this window read it.\n"
                                "Do you want to read it again?")
                                 .arg(isolated(QDir::toNativeSeparators(document->path())));
    if (UserDialogs::confirm(this, question))
        openFile(document->path());
}

bool MainWindow::newFile()
{
    return openFile(templateModel, true);
}

QByteArray MainWindow::readNativeFile(const QString& path, FileStamp* read, qint64* compressedSize)
{
    QByteArray text;
    QString reason;
    NativeContainer::Status status = NativeContainer::Status::CannotLoad;
    const auto readFile = [&] { status = NativeContainer::readFile(path, &text, &reason, read, compressedSize); };
    if (fileWork)
        fileWork->runBeside(readFile);
    else
        readFile();
    if (status != NativeContainer::Status::Ok) {
        // Too large, the reason is the whole message: what is too large, and by how much.
        displayInformationMessage(status == NativeContainer::Status::TooLarge && !reason.isEmpty()
                                      ? reason
                                      : withReason(NativeContainer::messageFor(status), reason));
        return QByteArray();
    }
    return text;
}

bool MainWindow::readXMLDocumentFile(const QByteArray& text, QSharedPointer<DocumentModel>& document,
                                     QSharedPointer<ViewPoint>& viewPoint, QSharedPointer<CurrentState>& currentState,
                                     bool* outOfMemory, QString* tooLarge, QString* whyNot,
                                     qint64 compressedSize)
{
    QString error;
    bool over = false;
    // Shown as work, the objects are built a piece of the text at a time,
    // the window's events served between the pieces.
    DocumentXml::Pace pace;
    if (fileWork) {
        fileWork->setMaximum(100);
        pace = [this, &text](qint64 read) {
            fileWork->setValue(int(read * 100 / qMax(1, text.size())));
            fileWork->serveEvents();
        };
    }
    // With the defaults that opening gives a model, held to the save's limits with them.
    const bool read = DocumentXml::openContent(text, document.data(), viewPoint.data(), currentState.data(), &error,
                                               outOfMemory, &over, compressedSize, pace);
    if (over && tooLarge)
        *tooLarge = error;
    if (whyNot)
        *whyNot = error;
    return read;
}

bool MainWindow::readTransferFile(const QString& path, QSharedPointer<DocumentModel>& document)
{
    if (!document)
        return false;
    QString message;
    if (!TransferReader::readFileIntoDocument(path, *document, &message)) {
        displayInformationMessage(message);
        return false;
    }
    return true;
}

// ---- Saving

bool MainWindow::saveFile()
{
    if (!document)
        return false;
    return saveFileAs(document->path());
}

bool MainWindow::saveFileAs(QString name)
{
    if (atWork())
        return false;
    applyEditorPages();
    if (!document)
        return false;
    // The dialog asks nothing: the name it returns is completed and checked first.
    const bool chosen = name.isEmpty();
    if (chosen) {
        name = getFileName(previousFileName(), _exportFileFilters, false);
        if (name.isEmpty())
            return false;
    }
    const bool suffixAdded = !_exportFileSuffixes.contains(suffixOf(name), Qt::CaseInsensitive);
    if (suffixAdded)
        name += (name.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) + _nativeFileSuffix;
    FileStamp written;
    const FileClaim claim(this, name);
    if (!mayWriteTo(name, chosen || suffixAdded))
        return false;
    // An edit made meanwhile in another window on the model is not in the
    // file: the model stays modified.
    const EditWatch edits(*document);
    if (!writeNativeFile(name, &written))
        return false;
    setFileName(name);
    document->setFileStamp(written);
    if (!edits.seen())
        document->clearModifiedState();
    return true;
}

bool MainWindow::mayWriteTo(const QString& path, bool askToReplace)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        displayWarningMessage(notWritableMessage(path));
        return false;
    }
    // That window's next save would put its model over this one, and its
    // save or open under way would put another model there or show it.
    const MainWindow* showing = windowShowingFile(path, document.data());
    QString claimed;
    if (showing || windowClaimingFile(path, &claimed)) {
        displayWarningMessage(tr("The file '%1' is open in another window. The model has not been saved.")
                                  .arg(isolated(QDir::toNativeSeparators(showing ? showing->document->path() : claimed))));
        return false;
    }
    if (!info.exists())
        return true;
    if (askToReplace && !UserDialogs::confirmReplacing(this, path))
        return false;
    if (isSameFile(path, document->path()) && document->fileStamp().bytesDifferAt(path))
        return UserDialogs::confirm(this, tr("The file has been changed by another program. Replace it?"));
    return true;
}

bool MainWindow::showsFile(const QString& path) const
{
    return document && !document->path().isEmpty() && isSameFile(document->path(), path);
}

MainWindow* MainWindow::windowShowingFile(const QString& path, const DocumentModel* except)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (window && window->document.data() != except && window->showsFile(path))
            return window;
    }
    return nullptr;
}

MainWindow* MainWindow::windowClaimingFile(const QString& path, QString* claimed) const
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (!window || window == this)
            continue;
        for (const QString& file : qAsConst(window->claimedFiles))
            if (isSameFile(file, path)) {
                if (claimed)
                    *claimed = file;
                return window;
            }
    }
    return nullptr;
}

bool MainWindow::atWork() const
{
    return fileWork || (document && document->isHeldForWork());
}

void MainWindow::holdForWork(const QObject* origin, const QString& label)
{
    for (auto* widget = qobject_cast<const QWidget*>(origin); widget; widget = widget->parentWidget())
        if (widget == this)
            return;
    if (!workNote)
        workNote = new WorkProgress(this, label, 0);
}

void MainWindow::releaseFromWork()
{
    delete std::exchange(workNote, nullptr);
}

QList<MainWindow*> MainWindow::windowsShowing(const DocumentModel* shown)
{
    QList<MainWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (window && window->document.data() == shown)
            windows << window;
    }
    return windows;
}

QByteArray MainWindow::writeXMLDocumentFile(QString* whyNotWritten) const
{
    return DocumentXml::writeContent(document.data(), view.data(), state.data(), whyNotWritten);
}

bool MainWindow::writeNativeFile(const QString& path, FileStamp* stamp)
{
    // The atomic writer leaves an existing file alone unless the new one was
    // written whole; memory running out on the way, in the text, the
    // compression or the file, fails the save as a full disk does.
    bool written = false;
    QString reason;
    try {
        // The window's own, copied: the window may move its view while a
        // large model is saved. Made and let go of here.
        const QScopedPointer<const ViewPoint> shownView(view ? new ViewPoint(*view) : nullptr);
        const QScopedPointer<const CurrentState> shownState(state ? new CurrentState(*state, nullptr) : nullptr);
        const QSharedPointer<StructureModel> structure = document ? document->structureModel() : nullptr;
        const qint64 objects =
            structure ? structure->nodes().size() + structure->members().size() + structure->loads().size() : 0;
        // The structure's objects as the text is made, then the check, the
        // compression and the file.
        const QString label = tr("Saving the model...");
        const std::unique_ptr<WorkProgress> progress =
            showWork(this, &fileWork, objects, _savingShownFrom, label, int(objects) + 3);
        const auto shown = qScopeGuard([this] { fileWork = nullptr; });
        // Every window on the model waits for its text, an edit of theirs with it.
        const WorkHold held(progress ? document : DocumentModelRef(), this, label);
        // The text is taken under the model's read lock, as one state, and
        // let go of by the thread that made it.
        const QSharedPointer<const DocumentModel> model = document;
        const auto save = [&] {
            int done = 0;
            const auto advance = [&](qint64 objectsWritten) {
                if (progress)
                    progress->advanceTo(int(objectsWritten));
            };
            const QByteArray text =
                DocumentXml::writeContent(model.data(), shownView.data(), shownState.data(), &reason, advance);
            const auto stepDone = [&] { advance(objects + ++done); };
            stepDone();
            written = !text.isEmpty() && NativeContainer::writeFile(path, text, &reason, stamp, stepDone);
        };
        if (progress)
            progress->runBeside(save);
        else
            save();
    } catch (const std::bad_alloc&) {
        written = false;
        reason = describeFileError(ENOMEM, path);
    }
    if (!written) {
        displayWarningMessage(withReason(tr("The model could not be saved."), reason));
        return false;
    }
    return true;
}
