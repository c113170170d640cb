#version 330 core

// The quad in world coordinates, seen through a camera.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 textureCoordinate;

uniform mat4 uViewProjection;

out vec2 coordinate;

void main() {
    coordinate = textureCoordinate;
    gl_Position = uViewProjection * vec4(position, 1.0);
}
