#version 330 core

in vec2 coordinate;

uniform sampler2D uPicture;

out vec4 fragmentColour;

void main() {
    fragmentColour = texture(uPicture, coordinate);
}
