#version 330 core

// The shadow pass of one cascade: the sun's orthographic view of the scene, a ray per texel
// along the sun's direction, whose hit distance over 2 × range is written as the depth.
in vec2 coordinate;

uniform vec3 sunDirection;
uniform vec3 sunRight;
uniform vec3 sunUp;
uniform vec3 centre;
uniform float range;
uniform float halfWidth;

const vec4 spheres[3] = vec4[3](vec4(-1.6, 0.8, 0.0, 0.8), vec4(0.0, 1.0, -0.6, 1.0),
                                vec4(1.7, 0.6, 0.4, 0.6));

void main() {
    vec2 film = (coordinate * 2.0 - 1.0) * halfWidth;
    vec3 origin = centre + sunRight * film.x + sunUp * film.y - sunDirection * range;
    float nearest = 2.0 * range;
    for (int i = 0; i < 3; ++i) {
        vec3 offset = origin - spheres[i].xyz;
        float b = dot(offset, sunDirection);
        float h = b * b - dot(offset, offset) + spheres[i].w * spheres[i].w;
        if (h >= 0.0 && -b - sqrt(h) > 0.0)
            nearest = min(nearest, -b - sqrt(h));
    }
    if (sunDirection.y < 0.0)
        nearest = min(nearest, -origin.y / sunDirection.y);
    gl_FragDepth = clamp(nearest / (2.0 * range), 0.0, 1.0);
}
