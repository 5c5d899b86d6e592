#include "MachineMemory.h"

#include "AnalysisFaults.h"
#include "SystemFiles.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const double unknown = std::numeric_limits<double>::infinity();

// A whole number of bytes a file of the system holds; unknown where it
// holds none ("max" of a group without a limit).
double bytesIn(const QString& path)
{
    bool ok = false;
    const double bytes = SystemFiles::firstLineOf(path).toDouble(&ok);
    return ok ? bytes : unknown;
}

// What the system has available in all, without swapping.
double systemAvailable()
{
    const double kB = MachineMemory::statistic(QStringLiteral("/proc/meminfo"), "MemAvailable:");
    if (kB > 0.0)
        return kB * 1024.0;
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageBytes = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageBytes > 0 ? double(pages) * double(pageBytes) : unknown;
}

// What the control group of the program and every group above it may still
// take: its limit less what it uses, of which the file pages not in use
// are given back as it nears the limit.
double groupAvailable()
{
    double least = unknown;
    for (const SystemFiles::ControlGroup& group :
         SystemFiles::controlGroupsOf("memory", QStringLiteral("memory.limit_in_bytes"), QStringLiteral("memory.max"))) {
        const bool unified = group.unified;
        const double limit =
            bytesIn(group.directory + (unified ? QStringLiteral("/memory.max") : QStringLiteral("/memory.limit_in_bytes")));
        if (limit == unknown)
            continue;
        const double used = bytesIn(group.directory
                                    + (unified ? QStringLiteral("/memory.current") : QStringLiteral("/memory.usage_in_bytes")));
        const double cache = MachineMemory::statistic(group.directory + QStringLiteral("/memory.stat"),
                                                      unified ? "inactive_file" : "total_inactive_file");
        if (used != unknown)
            least = std::min(least, std::max(0.0, limit - std::max(0.0, used - cache)));
    }
    return least;
}

// What the address-space and data limits leave of what the program has mapped.
double limitsAvailable()
{
    const long pageBytes = sysconf(_SC_PAGE_SIZE);
    const QList<QByteArray> statm = SystemFiles::firstLineOf(QStringLiteral("/proc/self/statm")).split(' ');
    double least = unknown;
    const auto leaves = [&](int resource, int field) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return;
        const double used = statm.size() > field ? statm[field].toDouble() * double(pageBytes) : 0.0;
        least = std::min(least, std::max(0.0, double(limit.rlim_cur) - used));
    };
    leaves(RLIMIT_AS, 0);   // the whole size
    leaves(RLIMIT_DATA, 5); // data and stack
    return least;
}

} // namespace

double MachineMemory::statistic(const QString& path, const QByteArray& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    for (QByteArray line = file.readLine(256); !line.isEmpty(); line = file.readLine(256)) {
        // A unit may follow the value ("MemAvailable:  8123456 kB").
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == name)
            return fields[1].toDouble();
    }
    return 0.0;
}

double MachineMemory::physicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageBytes = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageBytes > 0 ? double(pages) * double(pageBytes) : 0.0;
}

double MachineMemory::availableBytes()
{
    const double least = std::min({systemAvailable(), groupAvailable(), limitsAvailable()});
    return least != unknown ? least : physicalBytes();
}

double MachineMemory::givenBytes(double held)
{
    const double given = _testAvailableBytes;
    const double there = given > 0.0 ? given : availableBytes() + held;
    // An eighth stays for the rest: the window and its views and reports,
    // the allocator's own keeping, what the estimates of the analysis leave
    // out, and the other programs of the machine.
    return there - there / 8.0;
}

QString MachineMemory::formatted(double bytes)
{
    const double GB = 1 << 30, MB = 1 << 20;
    const bool giga = bytes >= GB;
    const double amount = bytes / (giga ? GB : MB);
    return QStringLiteral("%1 %2").arg(QLocale().toString(amount, 'f', amount < 10.0 ? 1 : 0),
                                       giga ? QStringLiteral("GB") : QStringLiteral("MB"));
}

void MachineMemory::checkFits(double bytes, double held)
{
    const double given = givenBytes(held);
    if (bytes > given)
        throw ExceptionAnalysisFault(
            QStringLiteral("The model needs %1 to analyse, more than this machine can give it now (%2).")
                .arg(formatted(bytes), formatted(given)));
}

void MachineMemory::refuse(double bytes)
{
    throw ExceptionAnalysisFault(
        QStringLiteral("The model needs %1 to analyse, more than this machine can give it now.").arg(formatted(bytes)));
}

QString MachineMemory::ranOut()
{
    return QStringLiteral("The model needs more memory to analyse than this machine can give it now.");
}
