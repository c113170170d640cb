#version 330 core

// Depth is all the shadow map keeps; the colour is not looked at.
out vec4 fragment;

void main() {
    fragment = vec4(1.0);
}
