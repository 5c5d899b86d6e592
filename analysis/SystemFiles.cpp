#include "SystemFiles.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace SystemFiles {

namespace {

QMutex testRootMutex;
QString testRoot;        // under the mutex
std::atomic<bool> rooted{false};

} // namespace

void setTestRoot(const QString& root)
{
    const QMutexLocker locker(&testRootMutex);
    testRoot = root;
    rooted = !root.isEmpty();
}

bool isTestRooted()
{
    return rooted.load();
}

QString pathOf(const QString& path)
{
    if (!rooted.load())
        return path;
    const QMutexLocker locker(&testRootMutex);
    return testRoot + path;
}

QByteArray firstLineOf(const QString& path)
{
    // Read as the system gives it, without a QFile's own work: a team of
    // the elimination reads the load each time it is made.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    char text[256];
    const ssize_t read = ::read(file, text, sizeof text);
    ::close(file);
    if (read <= 0)
        return {};
    const QByteArray all = QByteArray::fromRawData(text, int(read));
    const int end = all.indexOf('\n');
    return QByteArray(text, end < 0 ? int(read) : end).trimmed();
}

int runningThreadsOfThisProcess()
{
    // As the load is read: each thread's file once, without a QFile's own work.
    DIR* const tasks = ::opendir(QFile::encodeName(pathOf(QStringLiteral("/proc/self/task"))).constData());
    if (!tasks)
        return 0;
    int running = 0;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        const QByteArray path = QByteArray(task->d_name) + "/stat";
        const int file = ::openat(::dirfd(tasks), path.constData(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue; // ended meanwhile
        char text[128];
        const ssize_t read = ::read(file, text, sizeof text);
        ::close(file);
        // "tid (name) state …": the name may hold spaces and parentheses,
        // the state follows its last one.
        const QByteArray stat = QByteArray::fromRawData(text, int(std::max<ssize_t>(read, 0)));
        const int nameEnd = stat.lastIndexOf(')');
        running += nameEnd >= 0 && nameEnd + 2 < stat.size() && stat[nameEnd + 1] == ' ' && stat[nameEnd + 2] == 'R';
    }
    ::closedir(tasks);
    return running;
}

QVector<ControlGroup> controlGroupsOf(const QByteArray& controller, const QString& v1File, const QString& v2File)
{
    QVector<ControlGroup> groups;
    QFile listed(pathOf(QStringLiteral("/proc/self/cgroup")));
    if (!listed.open(QIODevice::ReadOnly))
        return groups;
    for (QByteArray line = listed.readLine(4096); !line.isEmpty(); line = listed.readLine(4096)) {
        const QList<QByteArray> fields = line.trimmed().split(':');
        if (fields.size() != 3)
            continue;
        const bool unified = fields[0] == "0" && fields[1].isEmpty();
        if (!unified && !fields[1].split(',').contains(controller))
            continue;
        // A hierarchy of its own is mounted by the names of its controllers.
        const QString root = pathOf(QStringLiteral("/sys/fs/cgroup"))
                             + (unified ? QString() : QLatin1Char('/') + QString::fromUtf8(fields[1]));
        const QString file = QLatin1Char('/') + (unified ? v2File : v1File);
        QString path = QString::fromUtf8(fields[2]);
        if (!QFile::exists(root + path + file))
            path.clear();
        for (;;) {
            groups.append({root + path, unified});
            if (path.isEmpty() || path == QLatin1String("/"))
                break;
            path.truncate(std::max(0, int(path.lastIndexOf(QLatin1Char('/')))));
        }
    }
    return groups;
}

} // namespace SystemFiles
