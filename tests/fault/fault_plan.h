#pragma once

// What the fault-injecting build of kelbo12 is told to break, read once from
// KELBO12_FAULT: comma-separated entries such as "heap:3", "null:5",
// "refuse:2" (that one stream call), "refuse_from:2" (that call and every later
// one) and "probe" (allocate once after a fault, to show the allocation guard works).
namespace fault_plan {

enum class site { heap, null_check, stream };

// Called as the program readies its streams, its first step. Heap requests
// before it are the C runtime's own start-up, which Windows builds link in
// statically, so that it passes through the heap seam too: they are neither
// counted nor refused.
void program_starts();

// Counts one more call at the site and says whether this call is to fail.
bool fails_now(site where);

// True once any fault has been injected: the failure road has begun.
bool injected();

}  // namespace fault_plan
