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

}  // namespace tabulon
