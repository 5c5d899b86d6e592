#include "MachineMemory.h"

#include "AnalysisFaults.h"

#include <QLocale>

#include <unistd.h>

double MachineMemory::physicalBytes()
{
    if (_testPhysicalBytes > 0.0)
        return _testPhysicalBytes;
    const long pages = sysconf(_SC_PHYS_PAGES), pageBytes = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageBytes > 0 ? double(pages) * double(pageBytes) : 0.0;
}

QString MachineMemory::formatted(double bytes)
{
    const double GB = 1 << 30, MB = 1 << 20;
    const bool giga = bytes >= GB;
    const double amount = bytes / (giga ? GB : MB);
    return QStringLiteral("%1 %2").arg(QLocale().toString(amount, 'f', amount < 10.0 ? 1 : 0),
                                       giga ? QStringLiteral("GB") : QStringLiteral("MB"));
}

void MachineMemory::checkFits(double bytes)
{
    const double machine = physicalBytes();
    if (machine > 0.0 && bytes > machine)
        throw ExceptionAnalysisFault(QStringLiteral("The model needs %1 to analyse, more than this machine has (%2).")
                                         .arg(formatted(bytes), formatted(machine)));
}

void MachineMemory::refuse(double bytes)
{
    throw ExceptionAnalysisFault(
        QStringLiteral("The model needs %1 to analyse, more than this machine can give it now.").arg(formatted(bytes)));
}
