// What one core of this machine can do with memory, as the yardstick for the
// phases of kelda-quad: the rate of a plain copy between arrays already in
// memory, and the rate at which fresh memory is touched for the first time
// (each page a fault), on small pages and on transparent huge pages.
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t bytes = std::size_t{256} << 20;
constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A fresh mapping, aligned to a huge page, optionally marked for huge pages.
char* fresh(bool huge, void*& mapping) {
    mapping = mmap(nullptr, bytes + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    char* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(mapping) + huge_page - 1) & ~(huge_page - 1));
    if (huge) madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

}  // namespace

int main() {
    double copy_best = 0, touch_small_best = 0, touch_huge_best = 0;
    for (int round = 0; round < 3; ++round) {
        for (bool huge : {false, true}) {
            void* map_a = nullptr;
            void* map_b = nullptr;
            char* a = fresh(huge, map_a);
            char* b = fresh(huge, map_b);
            if (a == nullptr || b == nullptr) return 1;
            Clock::time_point start = Clock::now();
            std::memset(a, 1, bytes);
            const double touch = static_cast<double>(bytes) / seconds_since(start) / 1e9;
            (huge ? touch_huge_best : touch_small_best) = std::max(huge ? touch_huge_best : touch_small_best, touch);
            std::memset(b, 2, bytes);
            start = Clock::now();
            std::memcpy(b, a, bytes);
            copy_best = std::max(copy_best, static_cast<double>(bytes) / seconds_since(start) / 1e9);
            munmap(map_a, bytes + huge_page);
            munmap(map_b, bytes + huge_page);
        }
    }
    std::printf("copy between arrays in memory     %6.2f GB/s\n", copy_best);
    std::printf("first touch of fresh memory, 4 KiB pages  %6.2f GB/s\n", touch_small_best);
    std::printf("first touch of fresh memory, huge pages   %6.2f GB/s\n", touch_huge_best);
    return 0;
}
