// Resources: a procedure or a received message waits in line for one that is busy. A number that
// the program does not declare is never busy. Interpreter thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kiv {

// True when it was free, and is now taken.
bool Reserve_Resource(uint16_t resource);

// Suspends the innermost run, which goes on at its next statement when the resource is released.
void Queue_Procedure(uint16_t resource);

// `dispatch` owns the message and hands it to the program.
void Queue_Message(uint16_t resource, std::function<void()> dispatch);
size_t Queued_Message_Count();

// Runs all that waits, in order and in a fresh run context; then the resource is free.
void Release_Resource(uint16_t resource);

// Has the next timer tick release resource 0.
void Request_Resource_Release();
void Release_Requested_Resource();

void Alloc_Resources(size_t count);
void Free_Resources();

}  // namespace kiv
