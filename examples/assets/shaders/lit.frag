#version 330 core

// Blinn-Phong lighting from several point lights, each fading with distance.
struct PointLight {
    vec3 position;
    vec3 colour;
    float constant;
    float linear;
    float quadratic;
};

const int lightCount = 4;

in vec3 worldPosition;
in vec3 worldNormal;
in vec2 coordinate;

uniform PointLight uLights[lightCount];
uniform vec3 uEye;
uniform float uAmbient;
uniform sampler2D uPicture;

out vec4 fragmentColour;

void main() {
    vec3 albedo = texture(uPicture, coordinate).rgb;
    vec3 normal = normalize(worldNormal);
    vec3 toEye = normalize(uEye - worldPosition);
    vec3 light = vec3(uAmbient);
    for (int i = 0; i < lightCount; ++i) {
        vec3 toLight = uLights[i].position - worldPosition;
        float distance = length(toLight);
        toLight /= distance;
        float fade = 1.0 / (uLights[i].constant + uLights[i].linear * distance +
                            uLights[i].quadratic * distance * distance);
        float diffuse = max(dot(normal, toLight), 0.0);
        float specular = pow(max(dot(normal, normalize(toLight + toEye)), 0.0), 32.0);
        light += fade * uLights[i].colour * (diffuse + 0.5 * specular);
    }
    fragmentColour = vec4(albedo * light, 1.0);
}
