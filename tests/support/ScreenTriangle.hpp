#pragma once

#include <GL/glew.h>

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace tovra::test {

/// A program of a full-window triangle and the given fragment shader, built with plain GL
/// calls (the library's own shader path is not what these tests are about), with the empty
/// vertex array a core profile needs to draw. The vertex shader hands the fragment shader
/// `position`, the window position in [-1, 1]; `depth` sets the triangle's z.
class ScreenTriangle {
public:
    explicit ScreenTriangle(const std::string& fragment) {
        const std::string vertex = R"(#version 330 core
uniform float depth;
uniform vec2 corners[3];
out vec2 position;
void main() {
    position = corners[gl_VertexID];
    gl_Position = vec4(position, depth, 1.0);
})";
        program = glCreateProgram();
        attach(GL_VERTEX_SHADER, vertex);
        attach(GL_FRAGMENT_SHADER, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << "the test's program does not link";
        glGenVertexArrays(1, &vertexArray);
    }
    ~ScreenTriangle() {
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    ScreenTriangle(const ScreenTriangle&) = delete;
    ScreenTriangle& operator=(const ScreenTriangle&) = delete;

    [[nodiscard]] GLint uniform(const char* name) const {
        return glGetUniformLocation(program, name);
    }

    /// Draws the triangle over a viewport of width × height, then unbinds program and array.
    void draw(GLsizei width, GLsizei height, float depth = 0.0f) const {
        drawCorners(width, height, {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f}, depth);
    }

    /// Draws the triangle of the three corners (x, y in [-1, 1]) instead.
    void drawCorners(GLsizei width, GLsizei height, const std::array<float, 6>& corners,
                     float depth = 0.0f) const {
        glViewport(0, 0, width, height);
        glUseProgram(program);
        glUniform1f(uniform("depth"), depth);
        glUniform2fv(uniform("corners"), 3, corners.data());
        glBindVertexArray(vertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glUseProgram(0);
    }

    GLuint program = 0;

private:
    void attach(GLenum stage, const std::string& source) {
        const GLuint shader = glCreateShader(stage);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            std::string log(1024, '\0');
            glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
            ADD_FAILURE() << "the test's shader does not compile: " << log;
        }
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }

    GLuint vertexArray = 0;
};

} // namespace tovra::test
