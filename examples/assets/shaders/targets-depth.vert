#version 330 core

// The shadow map: only depth, seen from the sun.
layout(location = 0) in vec3 position;

uniform mat4 uModel;
uniform mat4 uLight;

void main() {
    gl_Position = uLight * uModel * vec4(position, 1.0);
}
