// How kelda-quad takes memory from the system.
//
// A run allocates a few dozen arrays of up to hundreds of megabytes, touches
// each page once on filling it and gives most of them back between phases.
// Each first touch of a small page is a page fault, and on a virtual machine a
// fault costs microseconds: a million-vertex request faults in the better part
// of a gigabyte, so the faults alone cost more than a second. Large arrays are
// therefore put on transparent huge pages where the system allows it, which
// takes one fault for every 512 small pages.
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "driver.h"

namespace {

bool huge_pages = false;

constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;

// Below this a block gains little from huge pages, since only the whole huge
// pages inside it can be used.
constexpr std::size_t huge_block = std::size_t{4} << 20;

void* take(std::size_t size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    if (huge_pages && size >= huge_block) {
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + huge_page - 1) & ~(huge_page - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(huge_page - 1);
        // Only a hint: where it is refused the block stays on small pages.
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return take(size); }
void* operator new[](std::size_t size) { return take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return take(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace quad {

void tune_memory() {
    // Large arrays come and go between the phases of a run; a fixed mapping
    // threshold hands each one back to the system when it is freed, so the peak
    // memory is what is live, not what the heap once held.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    huge_pages = true;
}

}  // namespace quad
