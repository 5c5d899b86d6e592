/*
 * Registers a factory giving each DocumentModel an AnalysisModel over its analysis document, and
 * sizes the global pool to WorkTeam::processorsGiven().
 */
#include "AnalysisInstallation.h"

#include "AnalysisModel.h"
#include "DocumentModel.h"
#include "WorkTeam.h"

#include <QThreadPool>

void installAnalysis()
{
    QThreadPool::globalInstance()->setMaxThreadCount(WorkTeam::processorsGiven());
    DocumentModel::setAnalysisFactory([](DocumentModel* document) {
        return QSharedPointer<QObject>(QSharedPointer<AnalysisModel>(new AnalysisModel(document->analysisDocument())));
    });
}
