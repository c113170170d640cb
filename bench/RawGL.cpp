/*
 * Builds a GL program from two shader source files with plain GL calls, so a context must be
 * current on the calling thread. rawProgram() sends each file through compile(), links the two
 * shaders and hands the caller a program to delete. An unreadable file, a compile error or a link
 * error ends in an exception. The stb_image implementation is compiled in here too.
 */
#include "RawGL.hpp"

#include <GL/glew.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// The raw paths' own copy of the decoder; the library keeps its copy private to itself.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace tovra::bench {

namespace {

GLuint compile(const std::filesystem::path& file, GLenum stage) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    // A failed open shows here as well; an empty file passes, since it sets the fail bit of the
    // output stream only.
    if (!stream)
        throw std::runtime_error("Cannot read " + file.string());
    const std::string source = text.str();
    const GLchar* const string = source.c_str();

    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &string, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        std::array<GLchar, 512> log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteShader(shader);
        throw std::runtime_error(file.string() + ": " + log.data());
    }
    return shader;
}

} // namespace

GLuint rawProgram(const std::filesystem::path& vertexFile,
                  const std::filesystem::path& fragmentFile) {
    const GLuint vertex = compile(vertexFile, GL_VERTEX_SHADER);
    const GLuint fragment = compile(fragmentFile, GL_FRAGMENT_SHADER);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only flagged for deletion and go with the program, whether the link
    // succeeded or not.
    glDeleteShader(fragment);
    glDeleteShader(vertex);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        std::array<GLchar, 512> log{};
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteProgram(program);
        throw std::runtime_error(std::string("link: ") + log.data());
    }
    return program;
}

} // namespace tovra::bench
