#pragma once

#include <QtGlobal>

// The bytes the heap gains while counting is on, by every thread, and their
// peak: each block allocated then adds its size, each block freed then takes
// its size away, whenever it was allocated. In a sanitizer build the
// sanitizer's hooks tell the blocks; otherwise the test program stands in
// front of the C library's allocator (HeapCounting.cpp). A program that
// links this counts only between start() and stop().
namespace HeapCounting {

// Counting from nothing.
void start();
void stop();
// What the heap has gained since start(), less what it gave back.
qint64 gained();
// The most it had gained at any moment since start() or the last markPeak().
qint64 peak();
// The peak from now.
void markPeak();

} // namespace HeapCounting
