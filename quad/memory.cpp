// How kelda-quad takes memory from the system.
//
// A run allocates a few dozen arrays of up to hundreds of megabytes, fills
// each once and drops most of them between phases. Blocks mapped one by one
// (by malloc) gave every freed block back, to be faulted in afresh by the
// next one.
//
// Blocks from `large_block` up therefore come from one region of address space
// of our own, packed first fit in address order with free neighbours merged. A
// freed block keeps its pages for the next block placed there. Only when the
// region has to grow does it give the pages of its free stretches back (as
// `freed_pages` says), so that what stays in memory is about what is in use:
// the whole 2 MiB stretches inside each free stretch, its ends staying for the
// next block placed there. Where the region cannot be reserved or is full,
// blocks come from malloc.
//
// The region is on small pages. On the virtual machines the tool runs on, the
// guest hands every free block of huge-page size back to its host within
// seconds, so nearly every fresh huge page is faulted in at the host anew, at
// two to three nanoseconds a byte, where small pages come from the guest's
// smaller free blocks, still backed, at about a third of a nanosecond. The
// sweeps lose a little to the extra address translations: at 1,000,000
// vertices about a twentieth of their time, half of what reading the request
// and building the hierarchy gain; at 200,000 vertices a fiftieth.
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver.h"
#include "field.h"

namespace {

constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;

// Smaller blocks stay with malloc, whose heap reuses them well enough.
constexpr std::size_t large_block = std::size_t{1} << 16;

// Address space only: reserved without access, it costs neither memory nor
// commit charge until the region grows into it.
constexpr std::size_t region_bytes = std::size_t{1} << 40;

// Blocks start and end on this boundary.
constexpr std::size_t block_align = 4096;

// One stretch of the region, used or free; the stretches tile the region from
// its start up to its high-water mark, in address order.
struct Stretch {
    std::uintptr_t begin;
    std::size_t size;
    bool used;
    bool trimmed;  // free, with the whole huge pages inside it back with the system
};

// Far more than a run holds at once (a few hundred large blocks).
constexpr std::size_t max_stretches = 8192;

struct Region {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::uintptr_t top = 0;       // the high-water mark
    std::uintptr_t writable = 0;  // made accessible up to here
    std::size_t count = 0;
    Stretch stretches[max_stretches];

    bool owns(const void* p) const {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        return at >= begin && at < end;
    }

    void insert(std::size_t i, const Stretch& s) {
        std::memmove(&stretches[i + 1], &stretches[i], (count - i) * sizeof(Stretch));
        stretches[i] = s;
        ++count;
    }

    void erase(std::size_t i) {
        std::memmove(&stretches[i], &stretches[i + 1], (count - i - 1) * sizeof(Stretch));
        --count;
    }

    void* take(std::size_t size) {
        const std::size_t need = (size + block_align - 1) & ~(block_align - 1);
        if (need < size || count + 2 > max_stretches) return nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            const Stretch s = stretches[i];
            if (s.used || s.size < need) continue;
            if (s.size > need) insert(i + 1, {s.begin + need, s.size - need, false, false});
            stretches[i] = {s.begin, need, true, false};
            return reinterpret_cast<void*>(s.begin);
        }
        // None fits: a free stretch at the top grows, else a new one starts there.
        std::uintptr_t at = top;
        if (count > 0 && !stretches[count - 1].used) at = stretches[count - 1].begin;
        if (need > end - at) return nullptr;
        const std::uintptr_t new_top = at + need;
        if (new_top > writable) {
            // Taking the commit charge here lets the system refuse what it
            // could not hold, as it refuses a malloc.
            const std::uintptr_t to = std::min(end, (new_top + huge_page - 1) & ~(huge_page - 1));
            if (mprotect(reinterpret_cast<void*>(writable), to - writable, PROT_READ | PROT_WRITE) != 0) {
                return nullptr;
            }
            writable = to;
        }
        if (at != top) erase(count - 1);
        if (quad::freed_pages != quad::FreedPages::keep) release_free();
        insert(count, {at, need, true, false});
        top = new_top;
        return reinterpret_cast<void*>(at);
    }

    void give(void* p) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        std::size_t low = 0;
        std::size_t high = count;
        while (high - low > 1) {
            const std::size_t mid = (low + high) / 2;
            if (stretches[mid].begin <= at) {
                low = mid;
            } else {
                high = mid;
            }
        }
        std::size_t i = low;
        stretches[i].used = false;
        stretches[i].trimmed = false;
        if (i + 1 < count && !stretches[i + 1].used) {
            stretches[i].size += stretches[i + 1].size;
            erase(i + 1);
        }
        if (i > 0 && !stretches[i - 1].used) {
            stretches[i - 1].size += stretches[i].size;
            stretches[i - 1].trimmed = false;
            erase(i);
        }
    }

    // Gives the whole huge pages inside every free stretch back to the system.
    void release_free() {
        for (std::size_t i = 0; i < count; ++i) {
            Stretch& s = stretches[i];
            if (s.used || s.trimmed) continue;
            const std::uintptr_t from = (s.begin + huge_page - 1) & ~(huge_page - 1);
            const std::uintptr_t to = (s.begin + s.size) & ~(huge_page - 1);
            if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
            s.trimmed = true;
        }
    }
};

Region region;

void* take(std::size_t size) {
    if (size >= large_block && region.begin != 0) {
        if (void* p = region.take(size)) return p;
    }
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void give(void* p) {
    if (region.owns(p)) {
        region.give(p);
    } else {
        std::free(p);
    }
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
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }

namespace quad {

void tune_memory() {
    // Blocks that fall back to malloc are mapped on their own and handed back
    // when freed, so that the peak memory is what is live.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    if (region.begin != 0) return;
    void* p = mmap(nullptr, region_bytes + huge_page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;  // an address-space limit, say: malloc serves
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t begin = (at + huge_page - 1) & ~(huge_page - 1);
    // Where huge pages are the default, the region keeps out of them.
    madvise(reinterpret_cast<void*>(begin), region_bytes, MADV_NOHUGEPAGE);
    region.begin = begin;
    region.end = begin + region_bytes;
    region.top = begin;
    region.writable = begin;
}

}  // namespace quad
