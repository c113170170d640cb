/*
 * Pins the layout values to their component counts and checks that a list's weight is the plain
 * sum of its values, zero for an empty list.
 */
#include <cstdint>
#include <gtest/gtest.h>
#include <list>
#include <type_traits>

#include <tovra/layout.hpp>

namespace {

using namespace tovra::layout;

TEST(Layout, TypeTraits) {
    static_assert(std::is_same_v<std::underlying_type_t<Value>, std::uint8_t>);
    // The conversion has to stay implicit: the comparisons with plain integers below would not
    // compile otherwise.
    static_assert(std::is_convertible_v<Value, int>);
    static_assert(VEC1 == 1 && VEC2 == 2 && VEC3 == 3 && VEC4 == 4);
}

TEST(Layout, WeightIsTheSumOfTheValues) {
    const struct {
        const char* name;
        std::list<Value> layout;
        // Wider than a Value: 200 + 255 is 455, where an 8-bit sum would leave 199.
        std::size_t weight;
    } cases[] = {
        {"empty", {}, 0},
        {"one value", {VEC4}, 4},
        {"position and colour", {VEC3, VEC3}, 6},
        {"position and texture coordinate", {VEC3, VEC2}, 5},
        {"every value", {VEC1, VEC2, VEC3, VEC4}, 10},
        // Values GL would refuse are still summed as bytes, without wrapping at 8 bits.
        {"large values", {static_cast<Value>(200), static_cast<Value>(255)}, 455},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(weight(c.layout), c.weight);
    }
}

} // namespace
