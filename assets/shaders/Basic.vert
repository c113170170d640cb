#version 330 core

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 colour;

out vec3 vertexColour;

void main() {
    vertexColour = colour;
    gl_Position = vec4(position, 1.0);
}
