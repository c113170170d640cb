#version 330 core
// The vertex layout of tovra::gltf::Model: position, normal, texture coordinates.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aCoordinate;

uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uView;
uniform mat4 uProjection;

out vec3 vNormal;
out vec2 vCoordinate;

void main() {
    vNormal = uNormalMatrix * aNormal;
    vCoordinate = aCoordinate;
    gl_Position = uProjection * uView * uModel * vec4(aPosition, 1.0);
}
