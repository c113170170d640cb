#version 430
layout(local_size_x = 256) in;
// position in xy, velocity in zw
layout(std430, binding = 0) buffer Particles { vec4 particle[]; };
uniform float step;
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= uint(particle.length())) return;
    vec4 p = particle[i];
    p.w -= 0.5 * step;                       // gravity
    p.xy += p.zw * step;
    if (abs(p.x) > 1.0) { p.x = sign(p.x) * (2.0 - abs(p.x)); p.z = -p.z; }
    if (p.y < -1.0) { p.y = -2.0 - p.y; p.w = -p.w * 0.9; }
    particle[i] = p;
}
