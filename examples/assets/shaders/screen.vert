#version 330 core

// The quad that covers the window, in clip coordinates.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textureCoordinate;

out vec2 coordinate;

void main() {
    coordinate = textureCoordinate;
    gl_Position = vec4(position, 0.0, 1.0);
}
