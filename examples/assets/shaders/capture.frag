#version 330 core

// Rings that move outwards and a bar that sweeps across: each frame of the capture differs.
uniform float uFrame;
uniform vec2 uSize;
in vec2 position;
out vec4 colour;

void main() {
    vec2 p = position * vec2(uSize.x / uSize.y, 1.0);
    float rings = 0.5 + 0.5 * sin(length(p) * 24.0 - uFrame * 0.2);
    float bar = step(abs(position.x - (mod(uFrame, 100.0) / 50.0 - 1.0)), 0.02);
    colour = vec4(mix(vec3(0.1, 0.3 * rings, 0.6 * rings + 0.2), vec3(1.0, 0.8, 0.2), bar), 1.0);
}
