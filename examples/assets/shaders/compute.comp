#version 430
// Colours each pixel of a width × height picture by how fast its point of the plane leaves
// the Mandelbrot set; one invocation per pixel, packed as RGBA8 into a storage buffer.
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430) writeonly buffer Picture { uint pixels[]; };
uniform uvec2 size;
uniform float zoom;
uniform vec2 centre;

void main() {
    uvec2 at = gl_GlobalInvocationID.xy;
    if (at.x >= size.x || at.y >= size.y) return;
    vec2 c = centre + (vec2(at) - 0.5 * vec2(size)) / (zoom * float(size.y));
    vec2 z = vec2(0.0);
    int n = 0;
    for (; n < 100 && dot(z, z) < 4.0; ++n)
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
    vec3 colour = n == 100 ? vec3(0.0) : 0.5 + 0.5 * cos(3.0 + 0.15 * float(n) + vec3(0.0, 0.6, 1.0));
    uvec4 bytes = uvec4(clamp(colour, 0.0, 1.0) * 255.0 + 0.5, 255u);
    pixels[at.y * size.x + at.x] = bytes.r | (bytes.g << 8) | (bytes.b << 16) | (bytes.a << 24);
}
