#pragma once

#include <QProgressDialog>

#include <functional>

// Long work a user asked for (printing, saving or opening a large model),
// shown as such: a progress box modal to the window, shown at once and
// neither closed nor reset by itself, while the work serves the window's
// events between its slices or waits, serving them, for a thread that works
// beside the window. Work that cannot be cancelled has no cancel text: its
// box then stays until the work ends, whatever key or button would close it,
// so that the window takes no input meanwhile.
class WorkProgress : public QProgressDialog
{
    Q_OBJECT

public:
    WorkProgress(QWidget* window, const QString& label, int maximum, const QString& cancelText = QString());

    // Serves the events waiting, for at most 50 ms: what a slice of the work
    // left waiting.
    void serveEvents();
    // Runs the work on a thread of its own, serving the events until it has
    // ended, or here when no thread can start; what the work throws is
    // thrown again here. The work reaches no widget: it reports how far it
    // is through advanceTo.
    void runBeside(const std::function<void()>& work);
    // From any thread: the value shown once the events are next served.
    void advanceTo(int value);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool cancellable;
};
