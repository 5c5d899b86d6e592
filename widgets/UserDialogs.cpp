#include "UserDialogs.h"

#include "TextExcerpt.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScopedPointer>
#include <QTextDocument>
#include <QTextOption>

#include <memory>

namespace {

UserDialogs* installed = nullptr;

// The widest a box's text is laid out: with the icon and margins, less than
// half of any screen from 1280 pixels up (TextExcerpt::message).
constexpr int widestText = 500;

// A box whose text, when plain, can be selected and copied as the program
// wrote it, and wraps within the widest text by its layout: at a word's end
// where there is one, else anywhere, so that a path or a quoted value of no
// spaces keeps the box within half a screen.
//
// Without a default button, the button box's choice of its first accepting
// button, made when it is shown, is undone, as is a focused button taking
// the default over.
class MessageBox : public QMessageBox
{
public:
    MessageBox(bool withDefault, Icon icon, const QString& title, StandardButtons buttons, QWidget* parent)
        : QMessageBox(icon, title, QString(), buttons, parent), withDefault(withDefault)
    {
    }

    // A plain text, shown selectable: what is copied of it, by the keys, the
    // label's menu or a selection, is the text as written, read when it is
    // shown, just after the program wrote it.
    void setSelectableText(const QString& shown)
    {
        setText(shown);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        written.reset(new WrittenText(shown));
        if (QLabel* label = textLabel()) {
            label->setMaximumWidth(widestText);
            label->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!written || watched != textLabel())
            return QMessageBox::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
                copySelection(QClipboard::Clipboard);
                return true;
            }
            Q_FALLTHROUGH();
        case QEvent::MouseButtonRelease:
            // The label puts its selection as shown into the system's
            // selection; it is put right once the label is done. An event
            // the label leaves still goes on to its parents.
            watched->event(event);
            copySelection(QClipboard::Selection);
            return true;
        case QEvent::ContextMenu:
            showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        default:
            return QMessageBox::eventFilter(watched, event);
        }
    }

    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!withDefault)
            for (QPushButton* button : findChildren<QPushButton*>()) {
                button->setAutoDefault(false);
                button->setDefault(false);
            }
        if (textFormat() == Qt::PlainText)
            wrapAnywhere();
    }

private:
    QLabel* textLabel() const { return findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); }

    // The label's document holds the text as shown, with a line feed after a
    // carriage return taken into the one break.
    int shownIndexOf(int position) const
    {
        const QString shown = text();
        int i = 0;
        for (int p = 0; p < position && i < shown.size(); ++p)
            i += shown.midRef(i, 2) == QLatin1String("\r\n") ? 2 : 1;
        return i;
    }

    void copySelection(QClipboard::Mode mode) const
    {
        QLabel* label = textLabel();
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!label || !label->hasSelectedText() || (mode == QClipboard::Selection && !clipboard->supportsSelection()))
            return;
        const int start = label->selectionStart();
        clipboard->setText(written->of(shownIndexOf(start), shownIndexOf(start + label->selectedText().size())), mode);
    }

    // The label's own menu, whose Copy would copy what is shown.
    void showMenu(const QPoint& at)
    {
        QLabel* label = textLabel();
        QMenu menu(label);
        QAction* copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
        copy->setEnabled(label->hasSelectedText());
        QAction* all = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
        const QAction* chosen = menu.exec(at);
        if (chosen == all) {
            const QString shown = text();
            label->setSelection(0, shown.size() - shown.count(QLatin1String("\r\n")));
            copySelection(QClipboard::Selection);
        }
        if (chosen == copy)
            copySelection(QClipboard::Clipboard);
    }

    // The box has taken its size for wrapping at words; the label's document,
    // laid out by then, keeps the wrap set here until its text is set again.
    void wrapAnywhere()
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QTextDocument* document = label && label->wordWrap() ? label->findChild<QTextDocument*>() : nullptr;
        // A text that fits on its lines unwrapped is left as it is.
        if (!document)
            return;
        label->heightForWidth(label->width());
        QTextOption option = document->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
        label->updateGeometry();
        layout()->activate();
        setFixedSize(width(), layout()->totalHeightForWidth(width()));
    }

    bool withDefault;
    std::unique_ptr<WrittenText> written;
};

} // namespace

QMessageBox* UserDialogs::createMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton, Qt::TextFormat format)
{
    const QString title = QCoreApplication::applicationName();
    auto* box = new MessageBox(defaultButton != QMessageBox::NoButton, icon, title, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    // Set before the text, which is then never laid out as markup.
    box->setTextFormat(format);
    // Rich text is the program's own, which quotes what it is given as excerpts.
    if (format == Qt::PlainText)
        box->setSelectableText(excerpt(text, TextExcerpt::message));
    else
        box->setText(text);
    return box;
}

QMessageBox::StandardButton UserDialogs::message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton, Qt::TextFormat format)
{
    const QScopedPointer<QMessageBox> box(createMessageBox(parent, icon, text, buttons, defaultButton, format));
    return QMessageBox::StandardButton(box->exec());
}

QString UserDialogs::fileName(QWidget* parent, bool open, const QString& caption, const QString& startPath,
                              const QString& filters, QString* selectedFilter, bool confirmReplacing)
{
    const QFileDialog::Options options(confirmReplacing ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    return open ? QFileDialog::getOpenFileName(parent, caption, startPath, filters, selectedFilter)
                : QFileDialog::getSaveFileName(parent, caption, startPath, filters, selectedFilter, options);
}

UserDialogs& UserDialogs::current()
{
    static UserDialogs platform;
    return installed ? *installed : platform;
}

void UserDialogs::install(UserDialogs* dialogs)
{
    installed = dialogs;
}

void UserDialogs::information(QWidget* parent, const QString& text)
{
    current().message(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void UserDialogs::warning(QWidget* parent, const QString& text)
{
    current().message(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool UserDialogs::confirm(QWidget* parent, const QString& question)
{
    return current().message(parent, QMessageBox::Warning, question, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) == QMessageBox::Yes;
}

bool UserDialogs::confirmReplacing(QWidget* parent, const QString& path)
{
    return confirm(parent, QCoreApplication::translate("UserDialogs",
                                                       "The file '%1' already exists.\nDo you want to replace it?")
                               .arg(isolated(path)));
}
