#version 330 core
uniform vec4 uBaseColour;
uniform sampler2D uBaseColourMap;

in vec3 vNormal;
in vec2 vCoordinate;
out vec4 colour;

void main() {
    // A light from the upper left and the viewer's side, and some light from everywhere; a
    // mesh without normals (zeros) is drawn unlit, as normalize would give NaN.
    float facing = dot(vNormal, vNormal) > 0.0
                       ? abs(dot(normalize(vNormal), normalize(vec3(-0.4, 0.6, 0.7))))
                       : 1.0;
    vec4 base = uBaseColour * texture(uBaseColourMap, vCoordinate);
    colour = vec4(base.rgb * (0.35 + 0.65 * facing), base.a);
}
