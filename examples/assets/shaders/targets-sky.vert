#version 330 core

// A triangle over the whole window at the far plane; each corner carries the direction of
// the view through it, which the cube map is sampled in.
uniform mat4 uInverseViewProjection;

out vec3 direction;

void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vec4 far = uInverseViewProjection * vec4(corner, 1.0, 1.0);
    direction = far.xyz / far.w;
    gl_Position = vec4(corner, 1.0, 1.0);
}
