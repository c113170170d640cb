#version 330 core

// The quad that covers the window, in clip coordinates.
layout(location = 0) in vec2 position;

out vec2 place;

void main() {
    place = position * 0.5 + 0.5;
    gl_Position = vec4(position, 0.0, 1.0);
}
