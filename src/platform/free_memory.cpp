/*
 * Wraps glibc's heap trimming in one plain call.
 */
#include "platform/free_memory.h"

#include <malloc.h>

namespace kiv {

// Zero is the padding: only the least stays atop the main heap.
void Give_Back_Free_Memory() { malloc_trim(0); }

}  // namespace kiv
