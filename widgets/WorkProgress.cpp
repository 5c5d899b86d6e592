#include "WorkProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

WorkProgress::WorkProgress(QWidget* window, const QString& label, int maximum, const QString& cancelText)
    : QProgressDialog(label, cancelText, 0, maximum, window), cancellable(!cancelText.isEmpty())
{
    if (!cancellable)
        setCancelButton(nullptr);
    setWindowModality(Qt::WindowModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    show();
}

void WorkProgress::serveEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void WorkProgress::runBeside(const std::function<void()>& work)
{
    std::exception_ptr thrown;
    const auto caught = [&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    const std::unique_ptr<QThread> thread(QThread::create(caught));
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isRunning() && !thread->isFinished()) {
        // No thread could be made, as when memory is short, and none will
        // ever finish: the work is done here, as small work is.
        caught();
    } else {
        // The loop ends early only when the program quits; the work is then
        // still let finish, so that what it writes is written whole.
        if (!thread->isFinished())
            loop.exec();
        thread->wait();
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

void WorkProgress::advanceTo(int value)
{
    QMetaObject::invokeMethod(
        this, [this, value] { setValue(value); }, Qt::QueuedConnection);
}

void WorkProgress::reject()
{
    if (cancellable)
        QProgressDialog::reject();
}

void WorkProgress::closeEvent(QCloseEvent* event)
{
    if (cancellable)
        QProgressDialog::closeEvent(event);
    else
        event->ignore();
}
