#version 330 core

// The geometry pass: three spheres on a floor, found by casting a ray per pixel from a fixed
// camera, written into the G-buffer: the world normal and the hit distance, the albedo (sRGB,
// encoded on writing), and the object's ID (0 for the sky).
in vec2 coordinate;

uniform vec2 aspect;

layout(location = 0) out vec4 normalAndDistance;
layout(location = 1) out vec4 albedo;
layout(location = 2) out uint id;

const vec3 eye = vec3(0.0, 1.6, 6.0);
const vec4 spheres[3] = vec4[3](vec4(-1.6, 0.8, 0.0, 0.8), vec4(0.0, 1.0, -0.6, 1.0),
                                vec4(1.7, 0.6, 0.4, 0.6));
const vec3 colours[3] = vec3[3](vec3(0.8, 0.25, 0.2), vec3(0.25, 0.7, 0.3), vec3(0.2, 0.35, 0.85));

vec3 rayThrough(vec2 at) {
    vec2 film = (at * 2.0 - 1.0) * aspect;
    return normalize(vec3(film.x, film.y - 0.25, -1.6));
}

void main() {
    vec3 ray = rayThrough(coordinate);
    float nearest = 1e9;
    normalAndDistance = vec4(0.0, 0.0, 0.0, 0.0);
    albedo = vec4(0.02, 0.02, 0.03, 1.0);
    id = 0u;
    for (int i = 0; i < 3; ++i) {
        vec3 offset = eye - spheres[i].xyz;
        float b = dot(offset, ray);
        float c = dot(offset, offset) - spheres[i].w * spheres[i].w;
        float h = b * b - c;
        if (h < 0.0)
            continue;
        float t = -b - sqrt(h);
        if (t > 0.0 && t < nearest) {
            nearest = t;
            normalAndDistance = vec4(normalize(eye + ray * t - spheres[i].xyz), t);
            albedo = vec4(colours[i], 1.0);
            id = uint(i + 1);
        }
    }
    if (ray.y < 0.0) {
        float t = -eye.y / ray.y;
        if (t < nearest) {
            vec3 at = eye + ray * t;
            float check = mod(floor(at.x) + floor(at.z), 2.0);
            normalAndDistance = vec4(0.0, 1.0, 0.0, t);
            albedo = vec4(vec3(0.35 + 0.3 * check), 1.0);
            id = 4u;
        }
    }
}
