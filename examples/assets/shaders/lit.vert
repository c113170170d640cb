#version 330 core

// One corner of a crate in model space: where it is, which way its face looks, and the point
// of the picture it shows.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 textureCoordinate;

uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;

out vec3 worldPosition;
out vec3 worldNormal;
out vec2 coordinate;

void main() {
    vec4 world = uModel * vec4(position, 1.0);
    worldPosition = world.xyz;
    // The model matrices here turn and move but scale evenly, so the normal turns with them.
    worldNormal = mat3(uModel) * normal;
    coordinate = textureCoordinate;
    gl_Position = uProjection * uView * world;
}
