#pragma once

namespace tabulon {

// Called first thing in main(). A conversion builds and drops XML trees and text measurements
// of hundreds of thousands of small blocks. glibc keeps such freed blocks in its "fast bins" and
// merges them all at once at the next large allocation, scattered over the heap; on a
// 10,000-line invoice that merging took about a tenth of the processor time. Without fast bins
// a block is merged with its neighbours when it is freed, while they are still in the cache.
// Elsewhere than on glibc it does nothing.
void tune_allocator();

}  // namespace tabulon
