#version 330 core

in vec3 direction;

uniform samplerCube uSky;

out vec4 fragment;

void main() {
    fragment = vec4(texture(uSky, direction).rgb, 1.0);
}
