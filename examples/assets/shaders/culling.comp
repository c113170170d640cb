#version 430
layout(local_size_x = 256) in;
struct Command { uint count, instanceCount, firstIndex; int baseVertex; uint baseInstance; };
layout(std430, binding = 0) readonly buffer Places { vec4 place[]; };   // xyz, radius
layout(std430, binding = 1) writeonly buffer Commands { Command command[]; };
layout(std430, binding = 2) buffer Visible { uint visible; };
uniform mat4 viewProjection;
uniform uint indices;
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= uint(place.length())) return;
    vec4 clip = viewProjection * vec4(place[i].xyz, 1.0);
    float r = place[i].w * 2.0;          // generous: the sphere in clip units, roughly
    bool inside = clip.w > 0.0 && abs(clip.x) <= clip.w + r && abs(clip.y) <= clip.w + r
                  && clip.z <= clip.w + r;
    command[i] = Command(indices, inside ? 1u : 0u, 0u, 0, i);
    if (inside) atomicAdd(visible, 1u);
}
