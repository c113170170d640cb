// Culling on the GPU: 100,000 cubes on a grid, seen by a camera that sees a part of it. A
// compute program writes one DrawCommands entry per cube — one instance when the cube's
// bounding sphere is inside the view frustum, none otherwise — and counts the visible ones;
// one ElementBuffer::draw(commands) then draws them all, each command's baseInstance picking
// its cube's place from a per-instance VerticeBuffer. It prints how many were drawn.
//
//     tovra-example-culling --headless [N [FILE]]   draws N frames (default 1) into a frame
//                                                   buffer and writes the last to FILE (a PNG,
//                                                   default culling.png)
//
// The compute stage is linked with GL directly here; a `Program` takes the same stage once it
// accepts a compute shader.
#include <GL/glew.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tovra/tovra.hpp>

namespace {

constexpr int width = 960;
constexpr int height = 600;
constexpr int columns = 400;
constexpr int rows = 250;
constexpr std::size_t cubes = static_cast<std::size_t>(columns) * rows;
constexpr float spacing = 0.3f;
constexpr GLuint placesPoint = 0;
constexpr GLuint commandsPoint = 1;
constexpr GLuint countPoint = 2;

const char* const cullText = R"(#version 430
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
)";

const char* const cubeVertex = R"(#version 430
layout(location = 0) in vec3 corner;
layout(location = 1) in vec4 place;
uniform mat4 viewProjection;
out vec3 shade;
void main() {
    shade = vec3(0.4) + 0.6 * fract(place.xzy * 0.37);
    gl_Position = viewProjection * vec4(corner * place.w + place.xyz, 1.0);
}
)";
const char* const cubeFragment = R"(#version 430
in vec3 shade;
out vec4 colour;
void main() { colour = vec4(shade, 1.0); }
)";

GLuint link(const std::vector<std::pair<GLenum, const char*>>& stages) {
    const GLuint program = glCreateProgram();
    for (const auto& [stage, text] : stages) {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::string log(4096, '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteProgram(program);
        throw std::runtime_error("The culling example's program does not link: " + log);
    }
    return program;
}

std::vector<glm::vec4> places() {
    std::vector<glm::vec4> all;
    all.reserve(cubes);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            all.emplace_back((static_cast<float>(column) - columns / 2.0f) * spacing, 0.0f,
                             (static_cast<float>(row) - rows / 2.0f) * spacing, 0.1f);
    return all;
}

// The unit cube's 8 corners and 36 indices.
std::vector<float> corners() {
    return {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
}
std::vector<unsigned> triangles() {
    return {4, 5, 6, 6, 7, 4, 1, 0, 3, 3, 2, 1, 5, 1, 2, 2, 6, 5,
            0, 4, 7, 7, 3, 0, 3, 7, 6, 6, 2, 3, 0, 1, 5, 5, 4, 0};
}

int headless(unsigned long frames, const std::string& file) {
    static const auto* const made = new tovra::HeadlessContext(4, 3);
    const tovra::HeadlessContext& context = *made;

    const std::vector<glm::vec4> all = places();
    tovra::StorageBuffer<glm::vec4> placesBuffer(placesPoint, all, tovra::EditMode::STATIC);
    placesBuffer.attach();
    tovra::StorageBuffer<GLuint> visible(countPoint, std::vector<GLuint>{0},
                                         tovra::EditMode::DYNAMIC_READ);
    visible.attach();
    tovra::DrawCommands commands(cubes, tovra::EditMode::DYNAMIC_COPY);
    commands.push_back(std::vector<tovra::DrawElementsCommand>(cubes));
    commands.attach(commandsPoint);

    tovra::VertexArray field(false);
    const tovra::VerticeBuffer cubeCorners(field, {tovra::layout::VEC3}, corners(),
                                           tovra::EditMode::STATIC);
    const tovra::ElementBuffer cubeTriangles(field, triangles(), tovra::EditMode::STATIC);
    std::vector<float> placeFloats;
    for (const glm::vec4& place : all)
        placeFloats.insert(placeFloats.end(), {place.x, place.y, place.z, place.w});
    const tovra::VerticeBuffer placed(field, {tovra::layout::VEC4}, placeFloats,
                                      tovra::EditMode::STATIC, tovra::VerticeBuffer::PerInstance{});

    const GLuint cull = link({{GL_COMPUTE_SHADER, cullText}});
    const GLuint draw = link({{GL_VERTEX_SHADER, cubeVertex}, {GL_FRAGMENT_SHADER, cubeFragment}});
    tovra::Target camera({0.0f, 4.0f, 20.0f}, {0.0f, 0.0f, 0.0f}, 45.0, 0.1, 200.0);
    camera.setRatio(static_cast<double>(width) / height);

    const tovra::FrameBuffer target(width, height);
    target.bind();
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    GLuint drawn = 0;
    const auto started = std::chrono::steady_clock::now();
    for (unsigned long n = 0; n < frames; ++n) {
        const glm::mat4 viewProjection = camera.projection() * camera.view();
        visible.set({0});
        visible.attach();
        glUseProgram(cull);
        glUniformMatrix4fv(glGetUniformLocation(cull, "viewProjection"), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
        glUniform1ui(glGetUniformLocation(cull, "indices"),
                     static_cast<GLuint>(cubeTriangles.size()));
        glDispatchCompute(static_cast<GLuint>((cubes + 255) / 256), 1, 1);
        // The commands are read as indirect commands, the count by extract().
        tovra::memoryBarrier(GL_COMMAND_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);

        glClearColor(0.05f, 0.05f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(draw);
        glUniformMatrix4fv(glGetUniformLocation(draw, "viewProjection"), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
        cubeTriangles.draw(commands);
        drawn = visible.extract().front();
    }
    glFinish();
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    target.read().save(file, true);
    glDeleteProgram(cull);
    glDeleteProgram(draw);
    tovra::error::opengl_error::check(true, std::cerr);
    std::cout << "Drew " << drawn << " of " << cubes << " cubes in one multi-draw a frame, "
              << frames << " frames in " << took.count() << " ms on " << context.renderer()
              << "; wrote " << file << '.' << std::endl;
    return 0;
}

std::optional<unsigned long> frameCount(std::string_view text) {
    unsigned long value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc{} || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (arguments.empty() || arguments[0] != "--headless" || arguments.size() > 3) {
            std::cerr << "Usage: " << argv[0] << " --headless [FRAMES [FILE.png]]" << std::endl;
            return 2;
        }
        const std::optional<unsigned long> frames =
            arguments.size() > 1 ? frameCount(arguments[1]) : 1UL;
        if (!frames) {
            std::cerr << argv[0] << ": FRAMES must be a whole number of at least 1, not \""
                      << arguments[1] << '"' << std::endl;
            return 2;
        }
        return headless(*frames, arguments.size() > 2 ? arguments[2] : "culling.png");
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return 1;
    }
}
