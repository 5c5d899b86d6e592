#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The memory the machine can give an analysis now, which no analysis may
// pass: a model that needs more is a fault in the model, told before the
// memory is asked for, and the analysis goes on with the next model.
class MachineMemory
{
public:
    // The value of a "name value" line of a statistics file, a unit after it
    // or not; 0 where there is none.
    static double statistic(const QString& path, const QByteArray& name);
    // Bytes of physical memory; 0 where the system does not tell.
    static double physicalBytes();
    // Bytes this program can take now: the least of what the system has
    // available, what its control group may still take and what its
    // address-space and data limits leave. Physical memory where none of
    // them tells.
    static double availableBytes();
    // Of what the machine can give now and what an analysis holds already,
    // which it gives up for what it makes in its place, what it may take:
    // all but a margin kept for the rest of the program and of the machine.
    static double givenBytes(double held);
    // In megabytes below a gigabyte and in gigabytes from there (of 2^20 and
    // 2^30 bytes, as a machine's memory is counted), one decimal below ten,
    // in the locale: "2.7 MB", "360 GB".
    static QString formatted(double bytes);
    // Throws ExceptionAnalysisFault naming the bytes and what there is when
    // they pass givenBytes(held).
    static void checkFits(double bytes, double held);
    // Throws ExceptionAnalysisFault naming the bytes that the machine could
    // not give.
    [[noreturn]] static void refuse(double bytes);
    // The fault where memory ran out, what was asked for not known.
    static QString ranOut();

    // For tests: when above 0, what the machine can give an analysis in
    // all, what it holds included, in place of availableBytes() and what
    // it holds; read as each phase weighs.
    static inline std::atomic<double> _testAvailableBytes{0.0};
};
