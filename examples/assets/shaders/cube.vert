#version 330 core

// One corner of the cube in model space, with the point of the picture it shows.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 textureCoordinate;

uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;

out vec2 coordinate;

void main() {
    coordinate = textureCoordinate;
    gl_Position = uProjection * uView * uModel * vec4(position, 1.0);
}
