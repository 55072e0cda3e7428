#include "library/memory_reuse.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace cineshelf {

void KeepFreedMemoryForReuse() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD) && defined(M_TOP_PAD)
    // Large lists from the heap rather than from mappings of their own, which are unmapped
    // when freed.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // Free memory at the heap's top stays until there is this much of it.
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // The heap grows in steps this large (address space only until used).
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

}  // namespace cineshelf
