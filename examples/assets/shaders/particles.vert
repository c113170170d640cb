#version 430
layout(std430, binding = 0) readonly buffer Particles { vec4 particle[]; };
out vec3 shade;
void main() {
    vec4 p = particle[gl_VertexID];
    shade = mix(vec3(0.2, 0.4, 1.0), vec3(1.0, 0.6, 0.2), clamp(length(p.zw), 0.0, 1.0));
    gl_Position = vec4(p.xy, 0.0, 1.0);
}
