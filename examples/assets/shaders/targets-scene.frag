#version 330 core

// Linear light, unbounded: the target keeps values above 1 for the tone mapping.
in vec3 worldNormal;
in vec4 lightPosition;

uniform vec3 uColour;
uniform vec3 uSunDirection;
uniform vec3 uSunLight;
uniform vec3 uSkyLight;
uniform sampler2D uShadow;

out vec4 fragment;

// The share of a 3 x 3 neighbourhood of the shadow map that sees this point.
float sunlit(vec3 normal) {
    vec3 projected = lightPosition.xyz / lightPosition.w * 0.5 + 0.5;
    // Outside the map the sun's view saw nothing that could cast a shadow.
    if (projected.z > 1.0 || any(lessThan(projected.xy, vec2(0.0))) ||
        any(greaterThan(projected.xy, vec2(1.0))))
        return 1.0;
    float bias = max(0.004 * (1.0 - dot(normal, uSunDirection)), 0.001);
    vec2 texel = 1.0 / vec2(textureSize(uShadow, 0));
    float lit = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y) {
            float closest = texture(uShadow, projected.xy + vec2(x, y) * texel).r;
            lit += projected.z - bias <= closest ? 1.0 : 0.0;
        }
    return lit / 9.0;
}

void main() {
    vec3 normal = normalize(worldNormal);
    float direct = max(dot(normal, uSunDirection), 0.0) * sunlit(normal);
    float ambient = 0.5 + 0.5 * normal.y;
    fragment = vec4(uColour * (uSunLight * direct + uSkyLight * ambient), 1.0);
}
