// The tool's own region for large blocks: whatever it does with the pages of
// free stretches when it grows, the blocks in use keep every byte, and every
// page of a new block can be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "driver.h"
#include "field.h"

namespace {

constexpr std::size_t page = 4096;

struct Block {
    std::uint64_t* words = nullptr;
    std::size_t size = 0;
    std::uint64_t tag = 0;
};

// A word at the start and one at the end of every page, each telling the
// block and the page: a page moved away from a block in use, or moved into
// it from elsewhere, shows as a wrong word.
void mark(const Block& b) {
    const std::size_t per_page = page / sizeof(std::uint64_t);
    const std::size_t words = b.size / sizeof(std::uint64_t);
    for (std::size_t w = 0; w < words; w += per_page) {
        b.words[w] = b.tag ^ w;
        b.words[std::min(w + per_page, words) - 1] = ~(b.tag ^ w);
    }
}

bool intact(const Block& b) {
    const std::size_t per_page = page / sizeof(std::uint64_t);
    const std::size_t words = b.size / sizeof(std::uint64_t);
    for (std::size_t w = 0; w < words; w += per_page) {
        if (b.words[w] != (b.tag ^ w) || b.words[std::min(w + per_page, words) - 1] != ~(b.tag ^ w)) return false;
    }
    return true;
}

TEST(Memory, BlocksInUseKeepTheirBytesAsTheRegionGrowsOverFreedPages) {
    quad::tune_memory();
    quad::Rng rng(2024);
    std::vector<Block> live;
    std::uint64_t next_tag = 0x5eed0000;
    auto take = [&](std::size_t size) {
        Block b{static_cast<std::uint64_t*>(::operator new(size)), size, next_tag++ * 0x9e3779b97f4a7c15ULL};
        mark(b);
        live.push_back(b);
    };
    auto give = [&](std::size_t i) {
        ::operator delete(live[i].words);
        live[i] = live.back();
        live.pop_back();
    };
    // Blocks of 64 KiB to 4 MiB, some not a whole number of pages, freed at
    // random so that free stretches with resident pages lie between blocks in
    // use; every so often one larger than any of them makes the region grow.
    for (int round = 0; round < 400; ++round) {
        const double u = rng.uniform();
        if (!live.empty() && (u < 0.4 || live.size() > 48)) {
            give(static_cast<std::size_t>(rng.uniform() * static_cast<double>(live.size())));
        } else if (u < 0.9) {
            const auto pages = 16 + static_cast<std::size_t>(rng.uniform() * 1008);
            take(pages * page - (round % 3 == 0 ? 8 * (round % 7) : 0));
        } else {
            take((std::size_t{6} << 20) + static_cast<std::size_t>(rng.uniform() * 64) * page);
        }
        for (const Block& b : live) {
            ASSERT_TRUE(intact(b)) << "round " << round << ", a block of " << b.size << " bytes";
        }
    }
    while (!live.empty()) give(live.size() - 1);
}

}  // namespace
