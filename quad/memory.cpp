// How kelda-quad takes memory from the system.
//
// A run allocates a few dozen arrays of up to hundreds of megabytes, fills
// each once and drops most of them between phases. Blocks mapped one by one
// (by malloc) gave every freed block back, to be faulted in afresh by the
// next one.
//
// Blocks from `large_block` up therefore come from one region of address space
// of our own, packed first fit in address order with free neighbours merged. A
// freed block keeps its pages for the next block placed there. Where no free
// stretch is large enough, the region grows, and the pages of its free
// stretches are moved to back the new block (see `recycle`) before any fresh
// page is faulted in: what the run holds grows only when every page it has
// is in use, however the blocks left holes between them. A page fault costs
// as much as copying the page tens of times (about 1.7 microseconds here);
// moving a page costs about a tenth of that. Where the region cannot be
// reserved or is full, blocks come from malloc.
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
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver.h"

namespace {

constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;

// Smaller blocks stay with malloc, whose heap reuses them well enough.
constexpr std::size_t large_block = std::size_t{1} << 16;

// Address space only: reserved without access, it costs neither memory nor
// commit charge until the region grows into it.
constexpr std::size_t region_bytes = std::size_t{1} << 40;

constexpr std::size_t page = 4096;

// Blocks start and end on this boundary.
constexpr std::size_t block_align = page;

// Moves the pages of [from, from + size) to [to, to + size), a fresh range,
// leaving the first range mapped without pages. Where the system moves none,
// the second range is mapped afresh (it may have been unmapped first); false
// where not even that could be done.
bool move_pages(std::uintptr_t from, std::uintptr_t to, std::size_t size) {
    void* const source = reinterpret_cast<void*>(from);
    void* const target = reinterpret_cast<void*>(to);
    if (mremap(source, size, size, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, target) != MAP_FAILED) {
        return true;
    }
    // A range over two mappings of the system's is moved one part at a time.
    const bool split = errno == EFAULT && size > page;
    if (mmap(target, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
        return false;
    }
    madvise(target, size, MADV_NOHUGEPAGE);
    if (!split) return true;
    const std::size_t half = size / 2 & ~(page - 1);
    return move_pages(from, to, half) && move_pages(from + half, to + half, size - half);
}

// One stretch of the region, used or free; the stretches tile the region from
// its start up to its high-water mark, in address order.
struct Stretch {
    std::uintptr_t begin;
    std::size_t size;
    bool used;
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
            if (s.size > need) insert(i + 1, {s.begin + need, s.size - need, false});
            stretches[i] = {s.begin, need, true};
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
        // A free stretch at the top becomes part of the block; the ones below
        // give it their pages. Where the region could not be mapped as it
        // was, it takes no more blocks.
        const std::size_t donors = at != top ? count - 1 : count;
        if (!recycle(donors, top, new_top)) {
            end = top;
            return nullptr;
        }
        if (at != top) erase(count - 1);
        insert(count, {at, need, true});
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
        if (i + 1 < count && !stretches[i + 1].used) {
            stretches[i].size += stretches[i + 1].size;
            erase(i + 1);
        }
        if (i > 0 && !stretches[i - 1].used) {
            stretches[i - 1].size += stretches[i].size;
            erase(i);
        }
    }

    // Backs [to, until), above the high-water mark, with the resident pages of
    // the first `donors` stretches that are free, moved there, so that the
    // pages the run holds grow only when the free ones are used up. They are
    // taken from the top down, as first fit places the next blocks low.
    bool recycle(std::size_t donors, std::uintptr_t to, std::uintptr_t until) {
        static unsigned char resident[std::size_t{1} << 15];
        for (std::size_t i = donors; i-- > 0 && to < until;) {
            const Stretch s = stretches[i];
            if (s.used) continue;
            for (std::uintptr_t high = s.begin + s.size; high > s.begin && to < until;) {
                const std::size_t pages = std::min((high - s.begin) / page, sizeof resident);
                const std::uintptr_t low = high - pages * page;
                if (mincore(reinterpret_cast<void*>(low), pages * page, resident) != 0) break;
                // Runs of resident pages, from the last one down.
                for (std::size_t last = pages; last > 0 && to < until;) {
                    if ((resident[last - 1] & 1) == 0) {
                        --last;
                        continue;
                    }
                    const std::size_t most = (until - to) / page;
                    std::size_t first = last - 1;
                    while (first > 0 && (resident[first - 1] & 1) != 0 && last - first < most) --first;
                    if (!move_pages(low + first * page, to, (last - first) * page)) return false;
                    to += (last - first) * page;
                    last = first;
                }
                high = low;
            }
        }
        return true;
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
