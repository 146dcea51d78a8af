// Small seeded trees for the treemap tests.
#pragma once

#include <kestrin/Graph.h>

#include <cstdint>

namespace kst::test {

enum class Weights { Unit, Skewed, WithZeros, Invalid };

// A root graph holding a random tree with about `leaves` leaves, every inner node with 2 to
// 2 * fanout - 2 children and the leaves split unevenly between them; its "metric" double
// property holds the leaf weights (1..999 skewed towards small ones; WithZeros makes every
// fourth leaf 0; Invalid mixes in NaN, infinities and negatives).
Graph* randomTree(unsigned leaves, unsigned fanout, uint64_t seed, Weights weights);
// A root with `leaves` children.
Graph* starTree(unsigned leaves, uint64_t seed, Weights weights);
// `length` nodes in a line.
Graph* chainTree(unsigned length);

} // namespace kst::test
