#version 330 core

// The quad comes in clip coordinates: no transform.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 textureCoordinate;

out vec2 coordinate;

void main() {
    coordinate = textureCoordinate;
    gl_Position = vec4(position, 1.0);
}
