// make-texture: draws the demo's picture, a brass warden's shield emblem, into a PNG.
//
//   make-texture FILE.png [SIZE]
//
// The picture is clearly not symmetric top to bottom or left to right: a crested helmet
// crowns the shield, an up-pointing chevron sits on its face, a dark stone plinth lies at the
// bottom and a red banner hangs from a pole on the left. A wrongly flipped image shows at
// once. Everything is computed here from distance fields and a lit height field; the output
// is RGB, SIZE × SIZE pixels (512 unless given).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stb/stb_image_write.h>
#include <string>
#include <vector>

namespace {

constexpr float pi = 3.14159265358979f;

// A point or offset in picture coordinates: main maps the image to -1..1 on both axes, x to the
// right and y upwards. Shape sizes and surface heights use the same unit, whatever the pixel
// count.
struct Vec2 {
    float x, y;
};
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
float length(Vec2 a) {
    return std::sqrt(dot(a, a));
}

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Divides by the length, so a zero vector is not allowed. The callers pass vectors whose z is well
// above zero.
Vec3 normalize(Vec3 a) {
    return a * (1.0f / std::sqrt(dot(a, a)));
}
// t is not clamped: 0 gives a, 1 gives b, and a value outside that range would extrapolate.
Vec3 mix(Vec3 a, Vec3 b, float t) {
    return a * (1.0f - t) + b * t;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Eases from 0 to 1 with zero slope at both ends, and holds those values beyond the edges. The
// edges must differ, since their difference is the divisor.
float smoothstep(float edge0, float edge1, float v) {
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Signed distances: negative inside.
float circle(Vec2 p, Vec2 centre, float radius) {
    return length(p - centre) - radius;
}

float box(Vec2 p, Vec2 centre, Vec2 half, float round = 0.0f) {
    const Vec2 d{std::abs(p.x - centre.x) - half.x + round,
                 std::abs(p.y - centre.y) - half.y + round};
    const Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return length(outside) + std::min(std::max(d.x, d.y), 0.0f) - round;
}

// A capsule: h is the nearest place along a-b, clamped so that points beyond an end measure to
// that end and get a round cap. a and b must differ, or the division is by zero.
float segment(Vec2 p, Vec2 a, Vec2 b, float radius) {
    const Vec2 pa = p - a;
    const Vec2 ba = b - a;
    const float h = clamp01(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h) - radius;
}

// Takes the nearest edge for the distance and the parity of edge crossings for the sign, so either
// winding order works. The list must not be empty, and neighbouring points must differ, since each
// edge's squared length is a divisor.
float polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i];
        const Vec2 w = p - v[i];
        const Vec2 b = w - e * clamp01(dot(w, e) / dot(e, e));
        // Squared distances are compared here, which leaves a single square root for the end.
        d = std::min(d, dot(b, b));
        // Tests whether a ray from p towards +x crosses this edge, rising or falling; each
        // crossing flips the sign, so an odd count means inside. Pairing >= with < makes the
        // height range half open, so a corner shared by two edges is not counted twice.
        const bool c1 = p.y >= v[i].y;
        const bool c2 = p.y < v[j].y;
        const bool c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

// Cheap value noise for stone and brushing.
float hash(int x, int y) {
    // Unsigned arithmetic wraps by definition, so negative cell numbers and overflowing products
    // still give repeatable results. The low 16 bits become a value from 0 to 1 inclusive.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
// Blends the hashes of the four surrounding lattice points. floor, unlike a plain cast, rounds
// down below zero too, so the cells stay even across the origin; the eased weights hide creases at
// cell borders.
float noise(Vec2 p) {
    const float fx = std::floor(p.x);
    const float fy = std::floor(p.y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = smoothstep(0, 1, p.x - fx);
    const float ty = smoothstep(0, 1, p.y - fy);
    const float a = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * tx;
    const float b = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}
// Sums four octaves, each about twice as fine and half as strong. The weights 0.5, 0.25, 0.125 and
// 0.0625 add up to 0.9375, so the result stays just below 1.
float fbm(Vec2 p) {
    float sum = 0.0f;
    float amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * noise(p);
        // A factor slightly off 2 keeps the lattice lines of successive octaves from falling on
        // each other across the picture.
        p = p * 2.03f;
        amplitude *= 0.5f;
    }
    return sum;
}

enum Material { BACKGROUND, STONE, WOOD, CLOTH, GOLD_THREAD, BRASS, BRONZE, DARK, PLUME };

// What is seen at one point. The height serves only to derive slopes for the lighting; which part
// lies in front is settled by the drawing order in surface().
struct Surface {
    float height;
    Material material;
};

// The heater shield: a flat top, straight sides, curves meeting in a point at the bottom.
std::vector<Vec2> shieldOutline() {
    std::vector<Vec2> right;
    right.push_back({0.0f, 0.30f});
    right.push_back({0.50f, 0.30f});
    right.push_back({0.52f, 0.28f});
    right.push_back({0.52f, 0.02f});
    // A quadratic Bézier curve. p1 lies straight below p0, so the curve leaves the vertical side
    // without a kink. At t = 0.5 the weights are 0.25, 0.5 and 0.25, giving the point (0.39,
    // -0.41).
    const Vec2 p0{0.52f, 0.02f}, p1{0.52f, -0.46f}, p2{0.0f, -0.74f};
    // Starts at 1 because t = 0 is the corner already pushed; t = 1 lands on the tip (0, -0.74).
    for (int i = 1; i <= 24; ++i) {
        const float t = static_cast<float>(i) / 24.0f;
        const float a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
        right.push_back({a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y});
    }
    // Joins the right half to its mirror image in one loop. The top centre is dropped as it lies
    // on a straight edge, and the mirrored half skips the tip: a repeated tip would be a
    // zero-length edge, which polygon cannot take.
    std::vector<Vec2> outline(right.begin() + 1, right.end());
    for (auto it = right.rbegin() + 1; it != right.rend() - 1; ++it)
        outline.push_back({-it->x, it->y});
    return outline;
}

// Built on the first call and kept, since the outline is needed again for every sample.
const std::vector<Vec2>& shield() {
    static const std::vector<Vec2> outline = shieldOutline();
    return outline;
}

// Rivets along the rim, inset from the outline.
const std::vector<Vec2>& rivets() {
    static const std::vector<Vec2> points = [] {
        std::vector<Vec2> result;
        result.reserve(32);
        for (int i = 0; i < 7; ++i)
            result.push_back({-0.42f + 0.14f * static_cast<float>(i), 0.255f});
        for (int i = 0; i < 2; ++i) {
            result.push_back({0.475f, 0.15f - 0.13f * static_cast<float>(i)});
            result.push_back({-0.475f, 0.15f - 0.13f * static_cast<float>(i)});
        }
        // A curve like the outline's, drawn further in. Only t = 0.2 to 0.8 is used, in mirrored
        // pairs; the tip is added once afterwards, as its mirror image would be the same point.
        const Vec2 p0{0.475f, -0.02f}, p1{0.475f, -0.43f}, p2{0.0f, -0.675f};
        for (int i = 1; i <= 4; ++i) {
            const float t = static_cast<float>(i) / 5.0f;
            const float a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
            const Vec2 q{a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y};
            result.push_back(q);
            result.push_back({-q.x, q.y});
        }
        result.push_back({0.0f, -0.675f});
        return result;
    }();
    return points;
}

float helmetShape(Vec2 p) {
    // A dome over cheek guards, sitting on the shield's top edge.
    const Vec2 q{p.x / 0.22f, (p.y - 0.40f) / 0.25f};
    // Scales the ellipse to a unit circle and back by its half width, so the distance is exact
    // along x but only approximate upwards: at (0, 0.70) it gives 0.044, where the true gap is
    // 0.05. The sign is right everywhere.
    const float dome = (length(q) - 1.0f) * 0.22f;
    // The maximum intersects two shapes, here keeping only the ellipse above y = 0.40. The guards
    // reach up to 0.41, so the two parts overlap without a seam.
    const float domeTop = std::max(dome, 0.40f - p.y);
    const float guards = box(p, {0.0f, 0.34f}, {0.22f, 0.07f}, 0.04f);
    return std::min(domeTop, guards);
}

float plume(Vec2 p) {
    // A horsehair crest sweeping back to the right, thinning as it goes.
    float d = 1e9f;
    // The union of 29 circles whose radius shrinks from 0.065 to about 0.016. Neighbours must
    // overlap to read as one shape, so a thinner or longer crest needs more steps.
    for (int i = 0; i <= 28; ++i) {
        const float t = static_cast<float>(i) / 28.0f;
        const Vec2 c{-0.02f + 0.36f * t,
                     0.66f + 0.10f * std::sin(pi * (0.15f + 0.9f * t)) - 0.18f * t * t};
        d = std::min(d, circle(p, c, 0.065f * (1.0f - 0.75f * t)));
    }
    return d;
}

float bannerShape(Vec2 p) {
    // Hangs from the crossbar; the cloth ripples and ends in a swallowtail.
    const float wave = 0.012f * std::sin(p.y * 16.0f + 1.0f);
    // Shifting the sample point sideways by a wave in y bends the straight box and its notch
    // together. surface() repeats this wave for the stripes, so both must change together.
    const Vec2 q{p.x - wave, p.y};
    const float cloth = box(q, {-0.665f, 0.18f}, {0.085f, 0.36f});
    // Negating the distance turns the triangle inside out, and the maximum below then cuts it from
    // the cloth. Its base at -0.19 lies below the hem at -0.18, so the cut is open at the bottom.
    const float notch = -polygon(q, {{-0.70f, -0.19f}, {-0.63f, -0.19f}, {-0.665f, -0.08f}});
    return std::max(cloth, notch);
}

float chevron(Vec2 p) {
    const float left = segment(p, {-0.27f, -0.34f}, {0.0f, -0.12f}, 0.045f);
    const float right = segment(p, {0.0f, -0.12f}, {0.27f, -0.34f}, 0.045f);
    return std::min(left, right);
}

// Everything that casts a shadow on the background.
float silhouette(Vec2 p) {
    return std::min({polygon(p, shield()), helmetShape(p), plume(p), bannerShape(p),
                     box(p, {-0.80f, -0.07f}, {0.016f, 0.70f})});
}

// Paints from back to front: each shape that contains p replaces what earlier ones left, whatever
// their heights. Moving a block therefore changes what covers what.
Surface surface(Vec2 p) {
    Surface s{0.0f, BACKGROUND};

    if (const float d = box(p, {0.0f, -0.87f}, {0.80f, 0.11f}, 0.03f); d < 0.0f)
        s = {0.02f * smoothstep(0.0f, 0.03f, -d) + 0.006f * fbm(p * 18.0f), STONE};

    // The square root of the relative depth rounds the flat strip like a rod, from 0.05 at its
    // edge to 0.07 along the middle. The foot at -0.77 reaches just below the plinth's top at
    // -0.76, leaving no gap.
    if (const float d = box(p, {-0.80f, -0.07f}, {0.016f, 0.70f}); d < 0.0f)
        s = {0.05f + 0.02f * std::sqrt(clamp01(-d / 0.016f)), WOOD};
    if (const float d = segment(p, {-0.80f, 0.555f}, {-0.565f, 0.555f}, 0.012f); d < 0.0f)
        s = {0.07f + 0.015f * std::sqrt(clamp01(-d / 0.012f)), WOOD};
    // A spherical cap: 0.0016 is the squared radius 0.04, so the height runs from 0.11 at the
    // centre to 0.07 at the rim.
    if (const float d = circle(p, {-0.80f, 0.66f}, 0.04f); d < 0.0f)
        s = {0.07f + 0.04f * std::sqrt(clamp01(
                                 1.0f -
                                 dot(p - Vec2{-0.80f, 0.66f}, p - Vec2{-0.80f, 0.66f}) / 0.0016f)),
             BRASS};
    if (const float d = bannerShape(p); d < 0.0f) {
        // The same wave as the sideways ripple, a quarter period ahead, so the relief of the folds
        // follows the bend of the cloth.
        const float fold = 0.012f * std::sin(p.y * 16.0f + 1.0f + pi / 2);
        // Distance from the rippled centre line. Being absolute, it gives a thread along both
        // sides, which bends with the cloth.
        const float stripe = std::abs(p.x - 0.012f * std::sin(p.y * 16.0f + 1.0f) + 0.665f);
        const bool thread = (stripe > 0.05f && stripe < 0.066f) || (p.y > 0.46f && p.y < 0.48f);
        s = {0.04f + fold + 0.01f * smoothstep(0.0f, 0.01f, -d), thread ? GOLD_THREAD : CLOTH};
    }

    if (const float d = polygon(p, shield()); d < 0.0f) {
        const float inside = -d;
        // A shallow dome centred at (0, -0.1). It stays positive over the whole shield: at the
        // farthest corner, (0.52, 0.28), the squared distance is about 0.415, below the 0.5 at
        // which it would reach zero.
        const float bulge =
            0.05f * (1.0f - dot(p - Vec2{0.0f, -0.1f}, p - Vec2{0.0f, -0.1f}) / 0.5f);
        if (inside < 0.055f) {
            // The rim rises over the outer 0.018 and sinks to 40 percent of its height between
            // 0.04 and 0.055, which gives it a rounded inner shoulder.
            const float rim = smoothstep(0.0f, 0.018f, inside) *
                              (1.0f - 0.6f * smoothstep(0.04f, 0.055f, inside));
            s = {0.09f + 0.04f * rim + bulge * 0.3f, BRONZE};
        } else {
            // Noise stretched 40 times longer in x than in y reads as fine horizontal brush
            // strokes.
            s = {0.09f + bulge + 0.002f * fbm(Vec2{p.x * 4.0f, p.y * 160.0f}), BRASS};
        }
        for (const Vec2& r : rivets()) {
            const float rd = circle(p, r, 0.016f);
            if (rd < 0.0f) {
                const Vec2 o = p - r;
                s = {0.14f + 0.03f * std::sqrt(clamp01(1.0f - dot(o, o) / (0.016f * 0.016f))),
                     BRASS};
            }
        }
        if (const float cd = chevron(p); cd < 0.0f)
            s = {0.16f + 0.03f * smoothstep(0.0f, 0.02f, -cd), BRONZE};
        if (const float bd = circle(p, {0.0f, 0.05f}, 0.10f); bd < 0.0f) {
            const Vec2 o = p - Vec2{0.0f, 0.05f};
            s = {0.15f + 0.08f * std::sqrt(clamp01(1.0f - dot(o, o) / 0.01f)), BRASS};
        }
        // Changes only the material, so the centre keeps the curve of the dome beneath it.
        if (const float bd = circle(p, {0.0f, 0.05f}, 0.035f); bd < 0.0f)
            s.material = BRONZE;
    }

    // Comes after the shield and before the helmet, so the helmet hides the root of the crest. The
    // sine adds slanted ridges that read as strands.
    if (const float d = plume(p); d < 0.0f)
        s = {0.20f + 0.05f * smoothstep(0.0f, 0.05f, -d) +
                 0.006f * std::sin(60.0f * (p.x + 0.5f * p.y)),
             PLUME};

    if (const float d = helmetShape(p); d < 0.0f) {
        const Vec2 q{p.x / 0.22f, (p.y - 0.40f) / 0.25f};
        // Outside the ellipse the clamp leaves 0.18, so on the guards the bevel in the next
        // statement wins the maximum.
        const float dome = 0.18f + 0.10f * std::sqrt(clamp01(1.0f - dot(q, q)));
        s = {std::max(dome, 0.18f + 0.03f * smoothstep(0.0f, 0.03f, -d)), BRASS};
        if (const float ridge = box(p, {0.0f, 0.50f}, {0.018f, 0.14f}, 0.015f); ridge < 0.0f)
            s = {s.height + 0.02f * smoothstep(0.0f, 0.012f, -ridge), BRONZE};
        // The slit and the slots below are flat and lower than the metal around them, so the
        // slopes at their borders light them as recesses. They follow the ridge so as to cut
        // through it.
        if (box(p, {0.0f, 0.385f}, {0.16f, 0.018f}, 0.012f) < 0.0f)
            s = {0.16f, DARK};
        for (int i = -2; i <= 2; ++i)
            if (box(p, {0.06f * static_cast<float>(i), 0.31f}, {0.008f, 0.03f}, 0.006f) < 0.0f)
                s = {0.17f, DARK};
    }
    return s;
}

Vec3 background(Vec2 p) {
    // Cool slate, lighter behind the helmet, falling off to near black at the bottom.
    const float glow = std::exp(-2.2f * dot(p - Vec2{0.05f, 0.35f}, p - Vec2{0.05f, 0.35f}));
    Vec3 colour = mix(Vec3{0.035f, 0.04f, 0.055f}, Vec3{0.20f, 0.25f, 0.31f}, glow);
    colour = colour * (0.55f + 0.45f * smoothstep(-1.0f, 0.6f, p.y));
    // Sampling up and to the left moves the shadow down and to the right, away from the light in
    // shade(). Despite its name the value is 1 in the open and 0 in full shadow, where 45 percent
    // of the brightness remains.
    const float shadow = smoothstep(-0.01f, 0.07f, silhouette(p - Vec2{0.035f, -0.045f}));
    return colour * (0.45f + 0.55f * shadow);
}

Vec3 shade(Vec2 p, float pixel) {
    const Surface s = surface(p);
    if (s.material == BACKGROUND)
        return background(p);

    // Slopes are measured across one and a half pixels, so bevels and edges keep a similar width
    // in pixels at every size. Each sample on an object therefore evaluates surface() five times.
    const float e = pixel * 0.75f;
    const float dx = surface({p.x + e, p.y}).height - surface({p.x - e, p.y}).height;
    const float dy = surface({p.x, p.y + e}).height - surface({p.x, p.y - e}).height;
    // The normal leans against the slope; 0.6 flattens the relief, and z = 1 keeps the vector from
    // being zero.
    const Vec3 n = normalize({-dx / (2 * e) * 0.6f, -dy / (2 * e) * 0.6f, 1.0f});
    const Vec3 light = normalize({-0.45f, 0.60f, 0.66f});
    // Halfway between the light and a viewer looking straight down z, for the highlight below.
    const Vec3 half = normalize(light + Vec3{0.0f, 0.0f, 1.0f});
    const float diffuse = std::max(dot(n, light), 0.0f);
    const float facing = std::max(dot(n, half), 0.0f);

    Vec3 albedo{};
    float metal = 0.0f;
    float shininess = 30.0f;
    switch (s.material) {
    case STONE: {
        const float grain = fbm(p * 22.0f);
        albedo = mix(Vec3{0.035f, 0.034f, 0.036f}, Vec3{0.12f, 0.11f, 0.10f}, grain);
        break;
    }
    case WOOD:
        albedo = mix(Vec3{0.22f, 0.12f, 0.06f}, Vec3{0.36f, 0.21f, 0.10f},
                     noise({p.x * 30.0f, p.y * 4.0f}));
        break;
    case CLOTH:
        albedo = mix(Vec3{0.42f, 0.04f, 0.05f}, Vec3{0.62f, 0.08f, 0.08f}, noise(p * 40.0f));
        break;
    case GOLD_THREAD:
        albedo = {0.85f, 0.66f, 0.22f};
        metal = 0.6f;
        break;
    case BRASS:
        albedo = {0.80f, 0.55f, 0.18f};
        metal = 1.0f;
        shininess = 45.0f;
        break;
    case BRONZE:
        albedo = {0.46f, 0.27f, 0.09f};
        metal = 0.8f;
        shininess = 25.0f;
        break;
    case DARK:
        albedo = {0.03f, 0.025f, 0.02f};
        break;
    case PLUME:
        // Tints by the tilt of the surface, lighter where it faces up, so the normal must be
        // computed before this switch.
        albedo = mix(Vec3{0.55f, 0.05f, 0.04f}, Vec3{0.80f, 0.16f, 0.08f}, clamp01(0.5f + n.y));
        shininess = 12.0f;
        break;
    case BACKGROUND:
        break;
    }

    // Metals reflect a sky that is bright above and dark below; the rest is diffuse.
    const float sky = smoothstep(-0.9f, 1.0f, 1.4f * n.y - 0.4f * n.x + 0.7f * p.y);
    const Vec3 reflection = albedo * (0.12f + 1.35f * sky);
    const Vec3 lit = albedo * (0.20f + 0.85f * diffuse);
    // Even full metal keeps a fifth of the diffuse look, because the blend stops at 0.8.
    const Vec3 base = mix(lit, reflection * (0.45f + 0.55f * diffuse), metal * 0.8f);
    const float specular = std::pow(facing, shininess) * (0.15f + 0.85f * metal);
    const Vec3 highlight = mix(Vec3{1.0f, 1.0f, 1.0f}, Vec3{1.0f, 0.86f, 0.55f}, metal);
    // The sum may exceed 1 on bright metal; it stays unclamped until toByte.
    return base + highlight * (specular * 0.9f);
}

// Clamps first, so the result fits a byte, then applies a 2.2 gamma: a linear 0.5 becomes about
// 0.73 and is stored as 186.
std::uint8_t toByte(float linear) {
    const float encoded = std::pow(clamp01(linear), 1.0f / 2.2f);
    return static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make-texture FILE.png [SIZE]\n";
        return 2;
    }
    // atoi gives 0 for text that is not a number, which the range check then rejects.
    const int size = argc == 3 ? std::atoi(argv[2]) : 512;
    if (size < 16 || size > 8192) {
        std::cerr << "make-texture: SIZE must be between 16 and 8192\n";
        return 2;
    }

    constexpr int samples = 3;
    const float pixel = 2.0f / static_cast<float>(size);
    // Three bytes per pixel, rows from the top without padding. The cast comes first so that the
    // product is computed in size_t.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size) * size * 3);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            Vec3 sum{0.0f, 0.0f, 0.0f};
            // Nine samples at 1/6, 1/2 and 5/6 of the pixel in each direction smooth the edges. At
            // 512 pixels that makes about 2.4 million calls of shade().
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // Row 0 is the top of the picture: y grows upwards.
                    const float x = -1.0f + pixel * (static_cast<float>(column) +
                                                     (static_cast<float>(sx) + 0.5f) / samples);
                    const float y = 1.0f - pixel * (static_cast<float>(row) +
                                                    (static_cast<float>(sy) + 0.5f) / samples);
                    sum = sum + shade({x, y}, pixel);
                }
            // Averages linear light; encoding the samples before averaging would darken mixed
            // edges.
            const Vec3 colour = sum * (1.0f / (samples * samples));
            const std::size_t at = (static_cast<std::size_t>(row) * size + column) * 3;
            image[at] = toByte(colour.x);
            image[at + 1] = toByte(colour.y);
            image[at + 2] = toByte(colour.z);
        }
    }
    // The last argument is the length of a row in bytes. A result of 0 means the file was not
    // written and ends with status 1, while wrong arguments give 2.
    if (stbi_write_png(argv[1], size, size, 3, image.data(), size * 3) == 0) {
        std::cerr << "make-texture: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
