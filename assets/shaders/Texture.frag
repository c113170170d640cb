#version 330 core

in vec2 coordinate;

// Two samplers, so that setting both units in one call is valid; the picture is on the first.
uniform sampler2D uSamp[2];

out vec4 fragmentColour;

void main() {
    fragmentColour = texture(uSamp[0], coordinate);
}
