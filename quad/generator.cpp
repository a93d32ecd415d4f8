// quad::Rng: SplitMix64, the tool's only source of randomness.
#include <algorithm>
#include <cmath>

#include "field.h"

namespace quad {

// The seed is multiplied and offset into the starting state; next() advances that state before
// every output.
Rng::Rng(std::uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL) {}

std::uint64_t Rng::next() {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits of next(), scaled into [0, 1); zero can come out.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 1.1102230246251565e-16; }

double Rng::normal() {
    double u1 = uniform();
    double u2 = uniform();
    // Box–Muller; u1 is floored at 1e-300 so the log never sees zero.
    double r = std::sqrt(-2.0 * std::log(std::max(u1, 1e-300)));
    return r * std::cos(u2 * 6.283185307179586);
}

}  // namespace quad
