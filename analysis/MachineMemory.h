#pragma once

#include <QString>

// The memory of the machine, which no analysis can pass: a model whose band
// needs more is a fault in the model, told before the band is asked for, and
// the analysis goes on with the next model.
class MachineMemory
{
public:
    // Bytes of physical memory; 0 where the system does not tell.
    static double physicalBytes();
    // In megabytes below a gigabyte and in gigabytes from there (of 2^20 and
    // 2^30 bytes, as a machine's memory is counted), one decimal below ten,
    // in the locale: "2.7 MB", "360 GB".
    static QString formatted(double bytes);
    // Throws ExceptionAnalysisFault naming the bytes when they pass the
    // machine's physical memory.
    static void checkFits(double bytes);
    // Throws ExceptionAnalysisFault naming the bytes that the machine could
    // not give.
    [[noreturn]] static void refuse(double bytes);

    // For tests: when above 0, what physicalBytes() answers; set only while
    // no analysis runs.
    static inline double _testPhysicalBytes = 0.0;
};
