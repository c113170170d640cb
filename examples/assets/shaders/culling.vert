#version 430
layout(location = 0) in vec3 corner;
layout(location = 1) in vec4 place;
uniform mat4 viewProjection;
out vec3 shade;
void main() {
    shade = vec3(0.4) + 0.6 * fract(place.xzy * 0.37);
    gl_Position = viewProjection * vec4(corner * place.w + place.xyz, 1.0);
}
