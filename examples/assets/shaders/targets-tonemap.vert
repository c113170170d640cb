#version 330 core

// A triangle over the whole window, with the point of the resolved image under each pixel.
out vec2 coordinate;

void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    coordinate = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
