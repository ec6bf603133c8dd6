#pragma once
// The application's own threads. Qt's raster engine splits a large fill or a
// smooth scale across QThreadPool::globalInstance() and waits for the pieces
// on the painting thread, so work of ours queued there holds up the window's
// paint for as long as it runs, and a worker waiting on a lock the painting
// thread holds never lets the paint finish.

class QThreadPool;

namespace veltrix::ui::WorkPools {

// Work that may wait on files and processes: tasks, listings.
QThreadPool& tasks();
// Short picture jobs (a tile's sprite), which must not queue behind a slow task.
QThreadPool& pictures();
// The template previews' renders, which nothing else may queue before: Linux
// gives no unprivileged way to raise a thread above the others.
QThreadPool& previews();
// Waits for all of them to run dry: the application's end, and tests.
void waitForDone();
// Called by a picture job on its worker: lowers that thread's priority once,
// so decodes and sprites in bulk leave the cores to the window's own thread.
void yieldToTheWindow();

}  // namespace veltrix::ui::WorkPools
