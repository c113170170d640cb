// A small compute program dispatched again and again: `Program::dispatch` against
// glUseProgram + glDispatchCompute with the same program made with raw GL. Judged on the
// calling thread's CPU time; the dispatches of a batch are finished outside the time.
#include <GL/glew.h>

#include <string>

#include <tovra/Program.hpp>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

constexpr long dispatchBatch = 2'000;

constexpr const char* computeText = R"(#version 430
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Values { float values[]; };
void main() { values[gl_GlobalInvocationID.x] += 1.0; }
)";

/// The same compute program linked with raw GL.
GLuint rawCompute(const std::string& text) {
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);
    return program;
}

void dispatchSmall(benchmark::State& state, Clock clock) {
    const auto file = scratch() / "small.comp";
    writeText(file, computeText);
    const Program lib(file);
    const GLuint raw = rawCompute(computeText);
    GLuint values = 0;
    glGenBuffers(1, &values);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, values);
    glBufferData(GL_SHADER_STORAGE_BUFFER, 64 * sizeof(float), nullptr, GL_DYNAMIC_COPY);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, values);
    const auto finish = [] {
        glFinish();
    };
    alternate(
        state, clock, dispatchBatch, finish, [&] { lib.dispatch(1); }, finish,
        [&] {
            glUseProgram(raw);
            glDispatchCompute(1, 1, 1);
        });
    glFinish();
    checkGL(state);
    glUseProgram(0);
    glDeleteProgram(raw);
    glDeleteBuffers(1, &values);
}

void addPairs() {
    pair("dispatch-small", 1.02, Clock::Cpu, dispatchSmall);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench
