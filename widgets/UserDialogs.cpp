#include "UserDialogs.h"

#include "TextExcerpt.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QScopedPointer>
#include <QTextBoundaryFinder>

namespace {

UserDialogs* installed = nullptr;

// The button box makes its first accepting button the default when it is
// shown, and a focused button takes the default over; both are undone here.
class BoxWithoutDefault : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        for (QPushButton* button : findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }
};

// A run of letters with nowhere to break, a path or a quoted value, would
// make a box as wide as the run: a break of no width after every so many
// letters lets the box wrap it at half a screen. 32 letters of the widest
// take some 400 pixels.
QString breakableText(const QString& text)
{
    constexpr int longestRun = 32;
    QString result;
    result.reserve(text.size() + text.size() / longestRun);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int run = 0;
    for (int start = 0, end = clusters.toNextBoundary(); end > start; start = end, end = clusters.toNextBoundary()) {
        run = text.at(start).isSpace() ? 0 : run + 1;
        if (run > longestRun) {
            result += QChar(0x200B);
            run = 1;
        }
        result += text.midRef(start, end - start);
    }
    return result;
}

} // namespace

QMessageBox* UserDialogs::createMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton, Qt::TextFormat format)
{
    const QString title = QCoreApplication::applicationName();
    QMessageBox* box = defaultButton == QMessageBox::NoButton
                           ? new BoxWithoutDefault(icon, title, QString(), buttons, parent)
                           : new QMessageBox(icon, title, QString(), buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    // Set before the text, which is then never laid out as markup.
    box->setTextFormat(format);
    // Rich text is the program's own, which quotes what it is given as excerpts.
    box->setText(format == Qt::PlainText ? breakableText(excerpt(text, TextExcerpt::message)) : text);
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
                               .arg(path));
}
