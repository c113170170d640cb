#version 330 core

out vec4 result;

void main() {
    result = vec4(0.18, 0.2, 0.24, 1.0);
}
