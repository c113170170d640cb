#version 330 core

// The lighting pass: every pixel of the G-buffer lit by 64 point lights and a sun whose shadow
// comes from the first of three cascades (layers of a depth array, each covering a wider square
// of the sun's view) that holds the point, and the object picked outlined where its ID meets
// another.
in vec2 coordinate;

uniform sampler2D normals;
uniform sampler2D albedos;
uniform usampler2D ids;
uniform vec2 aspect;
uniform uint picked;
uniform vec3 lightPosition[64];
uniform vec3 lightColour[64];
uniform sampler2DArrayShadow shadows;
uniform vec3 sunDirection;
uniform vec3 sunRight;
uniform vec3 sunUp;
uniform vec3 centre;
uniform float range;
uniform float halfWidths[3];

out vec4 colour;

const vec3 eye = vec3(0.0, 1.6, 6.0);

// How much of the sun reaches `at`: 1 lit, 0 in shadow, between at a shadow's edge (the
// comparison sampler filters four comparisons).
float sunlight(vec3 at) {
    vec3 offset = at - centre;
    vec2 film = vec2(dot(offset, sunRight), dot(offset, sunUp));
    float depth = (dot(offset, sunDirection) + range) / (2.0 * range);
    for (int i = 0; i < 3; ++i)
        if (all(lessThan(abs(film), vec2(halfWidths[i] * 0.98))))
            return texture(shadows, vec4(film / halfWidths[i] * 0.5 + 0.5, float(i), depth - 0.002));
    return 1.0;
}

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 normalAndDistance = texelFetch(normals, texel, 0);
    vec3 base = texelFetch(albedos, texel, 0).rgb;
    uint id = texelFetch(ids, texel, 0).r;
    vec3 light = base;
    if (id != 0u) {
        vec2 film = (coordinate * 2.0 - 1.0) * aspect;
        vec3 ray = normalize(vec3(film.x, film.y - 0.25, -1.6));
        vec3 at = eye + ray * normalAndDistance.w;
        vec3 normal = normalAndDistance.xyz;
        light = base * (0.04 + 0.8 * sunlight(at) * max(dot(normal, -sunDirection), 0.0));
        for (int i = 0; i < 64; ++i) {
            vec3 toward = lightPosition[i] - at;
            float distance2 = dot(toward, toward);
            light += base * lightColour[i] * max(dot(normal, toward * inversesqrt(distance2)), 0.0) /
                     (1.0 + distance2);
        }
    }
    bool edge = false;
    if (picked != 0u && id == picked)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                edge = edge || texelFetch(ids, texel + ivec2(dx, dy), 0).r != picked;
    // Reinhard, then the sRGB encoding of the output target.
    colour = vec4(edge ? vec3(1.0, 0.9, 0.2) : light / (1.0 + light), 1.0);
}
