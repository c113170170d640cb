#version 330 core

// One pass over the frame drawn offscreen: the picture as it was, in grey, its edges (a Sobel
// filter over the brightness), or blurred (a 5 × 5 box), with a vignette darkening the corners.
in vec2 coordinate;

uniform sampler2D uFrame;
uniform vec2 uTexel;  // the size of one texel of uFrame, in texture coordinates
uniform int uEffect;  // 0 none, 1 grey, 2 edges, 3 blur

out vec4 fragmentColour;

float brightness(vec3 colour) {
    return dot(colour, vec3(0.299, 0.587, 0.114));
}

vec3 at(int x, int y) {
    return texture(uFrame, coordinate + vec2(x, y) * uTexel).rgb;
}

void main() {
    vec3 colour = at(0, 0);
    if (uEffect == 1) {
        colour = vec3(brightness(colour));
    } else if (uEffect == 2) {
        float gx = 0.0;
        float gy = 0.0;
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) {
                float b = brightness(at(x, y));
                float weight = (x == 0 || y == 0) ? 2.0 : 1.0;
                gx += float(x) * weight * b;
                gy += float(y) * weight * b;
            }
        colour = vec3(clamp(length(vec2(gx, gy)), 0.0, 1.0));
    } else if (uEffect == 3) {
        vec3 sum = vec3(0.0);
        for (int y = -2; y <= 2; ++y)
            for (int x = -2; x <= 2; ++x)
                sum += at(x, y);
        colour = sum / 25.0;
    }
    vec2 fromCentre = coordinate - vec2(0.5);
    float vignette = 1.0 - 0.6 * dot(fromCentre, fromCentre);
    fragmentColour = vec4(colour * vignette, 1.0);
}
