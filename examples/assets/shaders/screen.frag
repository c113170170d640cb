#version 330 core

in vec2 coordinate;

// The colour texture of the frame buffer the cube was drawn into.
uniform sampler2D uFrame;

out vec4 fragmentColour;

void main() {
    fragmentColour = texture(uFrame, coordinate);
}
