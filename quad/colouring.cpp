// The greedy colouring of a level: its neighbour lists from its edges, each
// vertex's colour, and the colour classes the solvers sweep.
#include <algorithm>
#include <span>

#include "field.h"
#include "hierarchy_steps.h"

namespace quad::hierarchy_steps {

template <typename Index, typename E>
Colouring<Index> neighbour_lists(std::size_t n, std::span<const E> edges) {
    Colouring<Index> result;

    // start[v + 1] counts v's entries, then holds where v's list begins, and
    // once the entries are placed where it ends: the lists are placed by
    // counting, both ends of an edge in one walk over the edges. The entries
    // of the edges that end at v follow those of the edges that start there:
    // from[v] counts the latter, then holds where the former go next.
    std::vector<Index>& start = result.start;
    start.assign(n + 2, 0);
    std::vector<Index> from(n, 0);
    // Counted from the four quarters of the list at once: neighbouring edges
    // mostly share an end, and each count would wait on the one before.
    auto tally = [&](const E& edge) {
        start[static_cast<std::size_t>(edge.first) + 2] += 1;
        from[static_cast<std::size_t>(edge.first)] += 1;
        start[static_cast<std::size_t>(edge.second) + 2] += 1;
    };
    const std::size_t quarter = edges.size() / 4;
    for (std::size_t e = 0; e < quarter; ++e) {
        tally(edges[e]);
        tally(edges[quarter + e]);
        tally(edges[2 * quarter + e]);
        tally(edges[3 * quarter + e]);
    }
    for (std::size_t e = 4 * quarter; e < edges.size(); ++e) tally(edges[e]);
    for (std::size_t v = 0; v < n; ++v) {
        start[v + 2] += start[v + 1];
        from[v] += start[v + 1];
    }
    std::vector<Index>& adjacency = result.adjacency;
    adjacency.resize(2 * edges.size());
    for (const auto& [a, b] : edges) {
        adjacency[start[static_cast<std::size_t>(a) + 1]++] = static_cast<Index>(b);
        adjacency[from[static_cast<std::size_t>(b)]++] = static_cast<Index>(a);
    }
    for (std::size_t v = 0; v < n; ++v) start[v + 1] = from[v];
    return result;
}

template <typename Index>
void colour_greedily(Colouring<Index>& result) {
    const std::size_t n = result.start.size() - 2;
    const std::vector<Index>& start = result.start;
    const std::vector<Index>& adjacency = result.adjacency;

    // Each vertex takes the least colour none of its earlier neighbours has
    // (only vertices before v have a colour yet). The colours below 64 in use
    // around it are one word of bits; only where all of those are taken are
    // the others looked at.
    std::vector<Index>& colour = result.colour;
    colour.resize(n);
    std::vector<unsigned char> mask;
    std::size_t k = 0;
    for (std::size_t v = 0; v < n; ++v) {
        std::uint64_t used = 0;
        for (Index e = start[v]; e < start[v + 1]; ++e) {
            const auto w = static_cast<std::size_t>(adjacency[static_cast<std::size_t>(e)]);
            const auto c = static_cast<std::size_t>(colour[w]);
            if (w < v && c < 64) used |= std::uint64_t{1} << c;
        }
        std::size_t c = 0;
        if (~used != 0) {
            c = static_cast<std::size_t>(__builtin_ctzll(~used));
        } else {
            mask.assign(k + 1, 0);
            for (Index e = start[v]; e < start[v + 1]; ++e) {
                const auto w = static_cast<std::size_t>(adjacency[static_cast<std::size_t>(e)]);
                if (w < v) mask[static_cast<std::size_t>(colour[w])] = 1;
            }
            while (mask[c] != 0) ++c;
        }
        colour[v] = static_cast<Index>(c);
        k = std::max(k, c + 1);
    }
    result.classes = k;
}

template <typename Index>
void colour_with(Level& level, Colouring<Index> colouring) {
    const std::size_t n = level.positions.size();
    colour_greedily(colouring);
    const std::vector<Index>& start = colouring.start;
    const std::vector<Index>& adjacency = colouring.adjacency;
    const std::vector<Index>& colour = colouring.colour;
    const std::size_t k = colouring.classes;

    // Sized exactly first: the classes of level 0 hold as many entries as the
    // adjacency itself, and growth by doubling would waste up to half of it.
    std::vector<std::size_t> class_vertices(k, 0), class_entries(k, 0);
    for (std::size_t v = 0; v < n; ++v) {
        class_vertices[static_cast<std::size_t>(colour[v])] += 1;
        class_entries[static_cast<std::size_t>(colour[v])] += static_cast<std::size_t>(start[v + 1] - start[v]);
    }
    level.colours.assign(k, Colour{});
    std::vector<std::size_t> filled(k, 0);
    for (std::size_t c = 0; c < k; ++c) {
        Colour& K = level.colours[c];
        K.vertices.resize(class_vertices[c]);
        K.offsets.resize(class_vertices[c] + 1);
        K.neighbours.resize(class_entries[c]);
        K.offsets[0] = 0;
    }
    std::vector<std::size_t>().swap(class_entries);
    std::fill(class_vertices.begin(), class_vertices.end(), 0);
    for (std::size_t v = 0; v < n; ++v) {
        const std::size_t c = static_cast<std::size_t>(colour[v]);
        Colour& K = level.colours[c];
        const std::size_t i = class_vertices[c]++;
        K.vertices[i] = static_cast<std::int64_t>(v);
        std::int64_t* to = K.neighbours.data() + filled[c];
        for (Index e = start[v]; e < start[v + 1]; ++e) *to++ = adjacency[static_cast<std::size_t>(e)];
        filled[c] += static_cast<std::size_t>(start[v + 1] - start[v]);
        K.offsets[i + 1] = static_cast<std::int64_t>(filled[c]);
    }
}

bool narrow_colouring(std::size_t n, std::size_t m) { return n < INT32_MAX && m < INT32_MAX / 2; }

template <typename E>
void colour_from(Level& level, std::vector<E>& edges) {
    const std::size_t n = level.positions.size();
    const std::span<const E> list(edges);
    if (narrow_colouring(n, edges.size())) {
        colour_with(level, neighbour_lists<std::int32_t>(n, list));
    } else {
        colour_with(level, neighbour_lists<std::int64_t>(n, list));
    }
    std::vector<E>().swap(edges);
}

template Colouring<std::int32_t> neighbour_lists(std::size_t, std::span<const WideEdge>);
template Colouring<std::int64_t> neighbour_lists(std::size_t, std::span<const WideEdge>);
template Colouring<std::int32_t> neighbour_lists(std::size_t, std::span<const NarrowEdge>);
template Colouring<std::int64_t> neighbour_lists(std::size_t, std::span<const NarrowEdge>);
template void colour_greedily(Colouring<std::int32_t>&);
template void colour_greedily(Colouring<std::int64_t>&);
template void colour_with(Level&, Colouring<std::int32_t>);
template void colour_with(Level&, Colouring<std::int64_t>);
template void colour_from(Level&, std::vector<WideEdge>&);
template void colour_from(Level&, std::vector<NarrowEdge>&);

}  // namespace quad::hierarchy_steps
