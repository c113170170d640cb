#version 330 core

// The same block as the cubes' program: both read the one camera buffer.
layout(std140) uniform Camera {
    mat4 projection;
    mat4 view;
};

layout(location = 0) in vec2 corner;

void main() {
    gl_Position = projection * view * vec4(corner.x, 0.0, corner.y, 1.0);
}
