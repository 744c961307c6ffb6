// Memory that the process has freed, and that the allocator would otherwise keep for itself.
#pragma once

namespace kiv {

// Hands the free pages of every heap back to the system. It walks the heaps, so it is meant for
// after much was freed at once, not for every free.
void Give_Back_Free_Memory();

}  // namespace kiv
