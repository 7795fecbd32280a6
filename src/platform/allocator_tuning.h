#pragma once

namespace tabulon {

// Called first thing in main(). A conversion builds and drops XML trees and text measurements
// of hundreds of thousands of small blocks. glibc keeps such freed blocks in its "fast bins" and
// merges them all at once at the next large allocation, scattered over the heap; on a
// 10,000-line invoice that merging took about a tenth of the processor time. Without fast bins
// a block is merged with its neighbours when it is freed, while they are still in the cache.
// Elsewhere than on glibc it does nothing.
void tune_allocator();

// Gives the pages of freed blocks back to the system. glibc keeps a freed block resident where
// it lies, and a stage that drops hundreds of thousands of small blocks leaves them scattered
// between the ones still in use; the next large buffer does not fit in between and comes on top.
// On a 10,000-line invoice the layout's measurements (about 30 MB) stayed resident while the CII
// grew to 12 MB. Elsewhere than on glibc it does nothing.
void release_free_memory();

}  // namespace tabulon
