# How the Linux program is laid out in memory. A run is over in well under a
# millisecond, and on a virtual machine each page it touches costs a fault of
# several microseconds, so the layout is chosen for the fewest pages touched on
# the normal road (bench/README.md has the counts).
#
# kelbo12_link_layout(TARGET)
function(kelbo12_link_layout target)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR KELBO12_SANITIZE)
    return()
  endif()
  # Headers, code and constants in one read-only executable segment: the kernel
  # maps a faulting page's neighbours in the page cache along with it, but only
  # within one mapping, so a single fault then brings in all three, where
  # separate segments fault once each.
  target_link_options(${target} PRIVATE -Wl,-z,noseparate-code)
endfunction()

# Every put_line gives its text and line end to one write from a buffer on the
# stack. GCC merges the refusals' calls, which never return, into one block,
# and the buffers of every put_line inlined in the narration are then taken
# for live at once: no two share stack, and the frame takes most of a page
# more. Kept apart, they share it.
function(kelbo12_stack_layout target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-tree-tail-merge)
  endif()
endfunction()
