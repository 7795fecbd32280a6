#include "platform/allocator_tuning.h"

// Any header of the C library says whether it is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tabulon {

void tune_allocator()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}

void release_free_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tabulon
