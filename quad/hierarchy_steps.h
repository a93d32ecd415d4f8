// The steps of the level hierarchy, shared by the files that build it: the
// coarsening (coarsening.cpp), the colouring (colouring.cpp), the numbering of
// the levels for the sweeps (ordering.cpp) and the driver of the three
// (hierarchy.cpp). Each template is built in its own file for the index and
// edge types the hierarchy uses, listed at the end of that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "field.h"

namespace quad::hierarchy_steps {

// A level's edges as `Level::edges` holds them.
using WideEdge = std::pair<std::int64_t, std::int64_t>;

// A coarse level's edges as the hierarchy keeps them while it builds the next
// level from them: in 32 bits where the level's count allows, half the bytes
// of `Level::edges` for each of the passes over them.
using NarrowEdge = std::pair<std::uint32_t, std::uint32_t>;

// Whether the hierarchy may take its AVX-512 steps: the CPU has them and the
// tests have not asked for the portable forms, which give the same results.
bool have_wide_vectors();

// A level's neighbour lists and greedy colouring. The working arrays hold
// vertex numbers and list positions; in 32 bits where the level's counts
// allow, which halves what they take and read.
template <typename Index>
struct Colouring {
    // v's neighbours are adjacency[start[v]] up to adjacency[start[v + 1]]:
    // first the other ends of the edges that start at v, then of those that
    // end there, each in edge order.
    std::vector<Index> start;
    std::vector<Index> adjacency;
    std::vector<Index> colour;
    std::size_t classes = 0;
};

// Whether the colouring's working arrays fit 32 bits, for a level of n
// vertices and m edges.
bool narrow_colouring(std::size_t n, std::size_t m);

// The neighbour lists of a level of n vertices, from its edges.
template <typename Index, typename E>
Colouring<Index> neighbour_lists(std::size_t n, std::span<const E> edges);

// Colours a level from its neighbour lists.
template <typename Index>
void colour_greedily(Colouring<Index>& result);

// The level's colour classes, each in vertex order, from its neighbour lists.
template <typename Index>
void colour_with(Level& level, Colouring<Index> colouring);

// Colours a level from its edges, then gives them back.
template <typename E>
void colour_from(Level& level, std::vector<E>& edges);

// Coarsens `fine`, whose edges are `edges`, into `coarse` and gives back the
// fine level's neighbour lists, which its colouring takes next. The coarse
// edges go to `narrow` where it is given and the coarse level's numbers fit
// 32 bits, else to `coarse.edges`. The edge list is read only by the
// matching, those lists and the coarse edges: with `release_edges`, it is
// given back once they are made, before the coarse level's other lists take
// their room. The lists are made while the matching's working room is free,
// and the fine edges and the coarse lists are never held at once (on the
// 200,000-vertex torus the tool's peak is 4 % lower).
template <typename Index, typename E>
Colouring<Index> coarsen_with(Level& fine, std::vector<E>& edges, Level& coarse, std::vector<NarrowEdge>* narrow,
                              bool release_edges);

// Colours levels[k] and numbers it class by class, classes in sweep order,
// each class in the order of its vertices along `order_in_space`, or where
// `along` holds their places in level 0's order, in that order; but gathered
// into the groups the sweeps give their vector lanes, formed as the layout
// forms them (see `sweeps::form_lane_groups`), so that the layout finds each
// class in their order already. The groups' vertices then follow one another,
// so that the lanes read each of their own lists as one run of memory and
// store their values as whole vectors. The classes are made
// in the new numbers at once (the colouring itself is that of the numbers the
// coarsening gave); the level's lists and the parent links of level k - 1 are
// moved to them.
template <typename Index>
void colour_in_space(std::vector<Level>& levels, std::size_t k, Colouring<Index> colouring,
                     const std::vector<std::uint32_t>& along);

}  // namespace quad::hierarchy_steps
