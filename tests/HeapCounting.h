#pragma once

#include <QtGlobal>

// The bytes the heap gains while counting is on, by every thread, and their
// peak: a block freed then takes its size away, whenever it was allocated.
namespace HeapCounting {

void start(); // from nothing
void stop();
qint64 gained(); // since start(), less what was given back
qint64 peak();   // the most gained at any moment since start() or the last markPeak()
void markPeak(); // the peak from now

} // namespace HeapCounting
