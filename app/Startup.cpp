/*
 * Startup steps, each a free function the caller runs in turn: registering types, setting
 * program-wide values and identity, refusing to run without the needed OpenGL support, choosing a
 * model file from the arguments, creating the shared settings, checking for updates, greeting a
 * first-time user, and opening and finally deleting main windows. Order matters in places: the
 * identity must be set before createSharedSettings, because a default-constructed QSettings takes
 * its location from the organization and application names, and greetFirstTimeUser reads the
 * settings that createSharedSettings creates.
 */
#include "Startup.h"

#include "AnalysisInstallation.h"
#include "Application.h"
#include "CurrentState.h"
#include "EditorPages.h"
#include "FoundationMetaTypes.h"
#include "Group.h"
#include "MainWindow.h"
#include "ModelMetaTypes.h"
#include "TextExcerpt.h"
#include "UnitSystem.h"
#include "Updater.h"
#include "UserDialogs.h"
#include "VisualConstants.h"

#include <QFileInfo>
#include <QGLFormat>
#include <QGLFramebufferObject>
#include <QGLPixelBuffer>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QPrinterInfo>
#include <QSettings>

// Types registered by name can travel through queued connections; printer lists, image and mutex
// pointers and group references join the foundation and model types here.
void registerStartupMetaTypes()
{
    qRegisterMetaType<QPrinterInfo>("QPrinterInfo");
    qRegisterMetaType<QList<QPrinterInfo>>("QList<QPrinterInfo>");
    qRegisterMetaType<QImage*>("QImage*");
    qRegisterMetaType<QMutex*>("QMutex*");
    qRegisterMetaType<GroupRef>("GroupRef");
    registerFoundationMetaTypes();
    registerModelMetaTypes();
}

void initialiseProgramWideValues()
{
    initialiseVisualConstants();
    installAnalysis();
    installEditorPages();
}

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("VARO Ulmar"));
    Application::_applicationProductCode = QStringLiteral("4c07d2e915");
    Application::_applicationIconFileName = QStringLiteral(":/logo-ulmar.png");
    QCoreApplication::setApplicationVersion(QStringLiteral("1.23"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvory Ltd."));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelvory.example"));
    Application::_applicationCopyright = QStringLiteral("Copyright Kelvory Ltd. All rights reserved.");
}

// Builds one HTML list item per missing need, and an empty result means nothing is missing. For
// example, version 1.4 with only pixel buffers gives an empty string, while no 1.4 and neither
// buffer kind gives two items.
QString missingOpenGLCapabilities(bool openGL14, bool frameBuffers, bool pixelBuffers)
{
    QString missing;
    if (!openGL14)
        missing += QStringLiteral("<li>OpenGL 1.4 or higher</li>");
    if (!frameBuffers && !pixelBuffers)
        missing += QStringLiteral("<li>Either frame buffer or pixel buffer support</li>");
    return missing;
}

QString missingOpenGLCapabilities()
{
    // hasOpenGL is tested first, so the version flags are only read where OpenGL exists at all.
    const bool openGL14 =
        QGLFormat::hasOpenGL() && QGLFormat::openGLVersionFlags().testFlag(QGLFormat::OpenGL_Version_1_4);
    return missingOpenGLCapabilities(openGL14, QGLFramebufferObject::hasOpenGLFramebufferObjects(),
                                     QGLPixelBuffer::hasOpenGLPbuffers());
}

QString openGLRefusalText(const QString& missing)
{
    return QCoreApplication::translate(
               "Startup", "<p>This computer is lacking the following necessary capabilities and %1 cannot run:</p>"
                          "<ul>%2</ul><p>This may be due to out-of-date or inappropriate graphics drivers. "
                          "Installing the latest relevant version from the graphics manufacturer or system "
                          "provider may rectify this problem.</p>")
        .arg(QCoreApplication::applicationName(), missing);
}

bool checkOpenGLCapabilities()
{
    const QString missing = missingOpenGLCapabilities();
    if (missing.isEmpty())
        return true;
    // Shown as rich text so the list items form a bulleted list.
    UserDialogs::current().message(nullptr, QMessageBox::Critical, openGLRefusalText(missing), QMessageBox::Ok,
                                   QMessageBox::Ok, Qt::RichText);
    return false;
}

QString chooseModelFile(const QStringList& arguments)
{
    // The first argument naming an existing regular file wins and later ones are not looked at;
    // each argument before it gets a warning, and when none qualifies, an empty list included, the
    // empty string asks for a blank model.
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isFile())
            return argument;
        const char* text = info.exists() ? "The requested file '%1' is a folder, pipe or device rather than a "
                                           "model file. A default blank model will be loaded instead."
                                         : "The requested file '%1' was not found. A default blank model will be "
                                           "loaded instead.";
        UserDialogs::warning(nullptr, QCoreApplication::translate("Startup", text).arg(isolated(argument)));
    }
    return QString();
}

void createSharedSettings()
{
    Application::_settings = QSharedPointer<QSettings>(new QSettings);
}

void startUpdateCheck(Updater& updater)
{
    const QString version = QCoreApplication::applicationVersion();
    // A version containing alpha or beta in any letter case, such as one ending in Beta, shows the
    // pre-release notice and skips the update check.
    if (version.contains(QLatin1String("alpha"), Qt::CaseInsensitive)
        || version.contains(QLatin1String("beta"), Qt::CaseInsensitive)) {
        UserDialogs::information(nullptr, QCoreApplication::translate("Startup", "Please note that this is a "
                                                                                 "pre-release test version and "
                                                                                 "not for general use."));
        return;
    }
    updater.checkForUpdates();
}

void greetFirstTimeUser()
{
    const QString runCount = QStringLiteral("RunCount");
    // A missing RunCount reads as 0, so only the first run is greeted; storing 1 afterwards stops
    // later greetings.
    if (Application::_settings->value(runCount).toInt() != 0)
        return;
    UserDialogs::information(nullptr, QCoreApplication::translate(
                                          "Startup", "If this is the first time you have used %1 then please see "
                                                     "the on-line help in the Help menu, and particularly the "
                                                     "guided tour and replay demonstrations.")
                                          .arg(QCoreApplication::applicationName()));
    Application::_settings->setValue(runCount, 1);
}

MainWindow* openFirstMainWindow(const QString& chosenFile)
{
    auto* window = new MainWindow(QSharedPointer<UnitSystem>(), QSharedPointer<CurrentState>(), nullptr,
                                  Qt::WindowFlags());
    // An empty choice never reaches openFile, and a file that fails to open also falls back to a
    // new blank document.
    if (chosenFile.isEmpty() || !window->openFile(chosenFile, false))
        window->newFile();
    window->show();
    return window;
}

void closeRemainingMainWindows()
{
    // Windows are gathered first and held as QPointer, so one destroyed while another is deleted
    // turns null, and deleting null does nothing.
    QList<QPointer<MainWindow>> windows;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget* widget : topLevels)
        if (MainWindow* window = qobject_cast<MainWindow*>(widget))
            windows << window;
    for (const QPointer<MainWindow>& window : windows)
        delete window.data();
}
