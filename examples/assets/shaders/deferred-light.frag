#version 330 core

// The lighting pass: every pixel of the G-buffer lit by 64 point lights, and the object picked
// outlined where its ID meets another.
in vec2 coordinate;

uniform sampler2D normals;
uniform sampler2D albedos;
uniform usampler2D ids;
uniform vec2 aspect;
uniform uint picked;
uniform vec3 lightPosition[64];
uniform vec3 lightColour[64];

out vec4 colour;

const vec3 eye = vec3(0.0, 1.6, 6.0);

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
        light = base * 0.04;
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
