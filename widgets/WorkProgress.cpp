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
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    }));
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // The loop ends early only when the program quits; the work is then
    // still let finish, so that what it writes is written whole.
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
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
