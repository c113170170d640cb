#version 330 core

// A small cube at each light: one instance per light, placed by the light's own position.
layout(location = 0) in vec3 position;

struct Lamp {
    vec3 position;
    vec3 colour;
};

const int lampCount = 4;

uniform Lamp uLamps[lampCount];
uniform mat4 uView;
uniform mat4 uProjection;

flat out vec3 colour;

void main() {
    colour = uLamps[gl_InstanceID].colour;
    gl_Position = uProjection * uView * vec4(0.15 * position + uLamps[gl_InstanceID].position, 1.0);
}
