#version 330 core

// Linear light of any brightness to linear [0, 1]; the sRGB target encodes it on writing.
in vec2 coordinate;

uniform sampler2D uHdr;
uniform float uExposure;

out vec4 fragment;

void main() {
    vec3 light = texture(uHdr, coordinate).rgb * uExposure;
    // Reinhard's curve on each channel: 1 maps to 0.5, and nothing reaches 1.
    fragment = vec4(light / (1.0 + light), 1.0);
}
