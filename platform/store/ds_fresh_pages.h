#pragma once
// Backing large buffers that are written once, front to back, straight
// after they are made (an import's columns, an open's blobs and inflated
// arrays) with transparent huge pages, where the kernel can spare them.

#include <cstddef>

// Asks the kernel to back the whole 2 MB pages inside a block of at least
// 4 MB with transparent huge pages, so that first touching a large array
// faults once per 2 MB rather than once per 4 KB. Nothing for a smaller
// block, or where the kernel declines; the block is unchanged.
void ds_advise_huge_pages(void *block, size_t bytes);

// Whether the kernel holds at least 1 GB free in whole blocks of 2 MB or
// more (/proc/buddyinfo), so that no fault on a fresh huge page has to wait
// for it to compact memory; false where it does not tell. Where a fault
// costs a trip through a hypervisor, huge pages take a third off a large
// import. Looked up at most once a second; safe from any thread.
bool ds_huge_pages_are_free();

// ds_advise_huge_pages() while ds_huge_pages_are_free(): for a fresh
// block about to be written whole.
void ds_advise_fresh_pages(void *block, size_t bytes);
