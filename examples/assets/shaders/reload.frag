#version 330 core

// Edit this file while tovra-example-reload runs: each saved change is compiled and, when it
// compiles and links, replaces the running program. Errors name this file or palette.glsl.
#include "palette.glsl"

in vec2 place;

// Seconds since the start, at 60 frames a second.
uniform float uTime;

out vec4 fragmentColour;

void main() {
    fragmentColour = vec4(palette(place.x + 0.1 * uTime), 1.0);
}
