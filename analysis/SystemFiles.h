#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The files the system tells the program's share of the machine by: its
// control groups, the processors' load and its own threads, read under a root that a test
// may set in place of "/".
namespace SystemFiles {

// For tests: the directory that the system's files are read under in place
// of "/", or none when empty; other threads may be reading them meanwhile.
void setTestRoot(const QString& root);
bool isTestRooted();

// The path of a file of the system, under the test root when one is set.
QString pathOf(const QString& path);
// The first line of a small file, trimmed; empty where it is not there.
QByteArray firstLineOf(const QString& path);
// The threads of this process running now or ready to run, as the system
// counts them in its load: those of /proc/self/task whose state is R.
int runningThreadsOfThisProcess();

// A control group's directory, and whether it is of the unified hierarchy.
struct ControlGroup
{
    QString directory;
    bool unified = false;
};
// The control groups a controller ("memory", "cpu") holds this process in:
// in each hierarchy that has it, and in the unified one, the process's own
// group and each above it, its own first. A group of the controller holds
// the file named for its hierarchy: where the process's own group has none,
// as seen from inside a container, it is the hierarchy's root.
QVector<ControlGroup> controlGroupsOf(const QByteArray& controller, const QString& v1File, const QString& v2File);

} // namespace SystemFiles
