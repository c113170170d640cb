/*
 * Sums up a vertex attribute list, in floats and in shader locations.
 */
#include <tovra/layout.hpp>

namespace tovra::layout {

std::size_t weight(const std::list<Value>& attributes) {
    std::size_t floats = 0;
    for (const Value value : attributes)
        floats += static_cast<std::uint8_t>(value);
    return floats;
}

std::size_t locations(const std::list<Value>& attributes) {
    std::size_t taken = 0;
    // A mat4 fills four locations, one per column, so VEC2 and MAT4 together take 5.
    for (const Value value : attributes)
        taken += value == MAT4 ? 4 : 1;
    return taken;
}

} // namespace tovra::layout
