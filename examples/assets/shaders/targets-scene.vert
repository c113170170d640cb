#version 330 core

// A corner of a box in model space with its outward normal.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;

uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;
// The sun's view and projection: where the shadow map saw this point.
uniform mat4 uLight;

out vec3 worldNormal;
out vec4 lightPosition;

void main() {
    vec4 world = uModel * vec4(position, 1.0);
    worldNormal = mat3(uModel) * normal;
    lightPosition = uLight * world;
    gl_Position = uProjection * uView * world;
}
