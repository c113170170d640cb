#version 330 core

// The camera every program of the example shares: one uniform buffer at binding point 0.
layout(std140) uniform Camera {
    mat4 projection;
    mat4 view;
};

// Per vertex: a corner of the unit cube and its face's normal.
layout(location = 0) in vec3 corner;
layout(location = 1) in vec3 normal;
// Per instance: where the cube stands and how it is turned (four locations), and its colour.
layout(location = 2) in mat4 model;
layout(location = 6) in vec3 colour;

out vec3 shade;

void main() {
    vec3 turned = normalize(mat3(model) * normal);
    float light = 0.3 + 0.7 * max(dot(turned, normalize(vec3(0.4, 1.0, 0.3))), 0.0);
    shade = colour * light;
    gl_Position = projection * view * model * vec4(corner, 1.0);
}
