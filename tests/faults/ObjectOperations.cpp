// The other operations of the fault table: vertex arrays, textures, frame buffers, shader
// sources and programs.
#include <GL/glew.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/VertexArray.hpp>

#include "Files.hpp"
#include "ImagesGL.hpp"
#include "Operations.hpp"

namespace tovra::test::faults {

namespace {

std::string noName(const char* owner, const char* call) {
    return std::string(owner) + " got no GL name from " + call +
           ": no current OpenGL context on this thread?";
}

class VertexArrayConstruction : public Operation {
public:
    void run() override { array.emplace(true); }
    [[nodiscard]] std::vector<std::string> documented() const override {
        return {noName("VertexArray", "glGenVertexArrays")};
    }
    [[nodiscard]] std::string checkDone() const override {
        GLint bound = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
        return glIsVertexArray(array->identifier()) == GL_TRUE &&
                       static_cast<GLuint>(bound) == array->identifier()
                   ? ""
                   : "the vertex array is not there, bound; ";
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        return array ? "a vertex array exists after its construction threw; " : "";
    }
    void tearDown() override { array.reset(); }

private:
    std::optional<VertexArray> array;
};

/// A texture made and given a 2 × 2 image, then stored with a 4 × 3 one, by pointer or from a
/// TextureBuffer; or only constructed.
class TextureOperation : public Operation {
public:
    enum Step { CONSTRUCT, STORE, STORE_IMAGE };
    explicit TextureOperation(Step step)
        : step(step) {}

    void setUp() override {
        if (step == CONSTRUCT)
            return;
        texture.emplace(0, GL_TEXTURE_2D);
        texture->store(2, 2, first.data(), GL_RED);
    }
    void snapshot() override {
        if (texture) {
            name = texture->identifier();
            held = texImage(name, 0, GL_RED);
        }
    }
    void run() override {
        if (step == CONSTRUCT) {
            texture.reset();
            texture.emplace(0, GL_TEXTURE_2D);
        } else if (step == STORE) {
            texture->store(4, 3, second.data(), GL_RED);
        } else {
            const TextureBuffer image(4, 3, second.data(), GL_RED);
            texture->store(image);
        }
    }
    [[nodiscard]] std::vector<std::string> documented() const override {
        return {noName("Texture", "glGenTextures"),
                "Cannot make a 4 x 3 image of format " + std::to_string(GL_RED) + " for texture " +
                    std::to_string(name) + "; it keeps its 2 x 2 image."};
    }
    [[nodiscard]] std::string checkDone() const override {
        if (step == CONSTRUCT)
            return texture->valid() ? "" : "no texture name; ";
        if (texImage(texture->identifier(), 0, GL_RED) != second)
            return "the image is not the one stored; ";
        if (glIsTexture(name) == GL_TRUE)
            return "the old name is still alive; ";
        return "";
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        if (step == CONSTRUCT)
            return texture ? "a texture exists after its construction threw; " : "";
        if (texture->identifier() != name)
            return "the name changed; ";
        if (texImage(name, 0, GL_RED) != held)
            return "the old image changed; ";
        return "";
    }
    void tearDown() override { texture.reset(); }

private:
    Step step;
    const std::vector<std::uint8_t> first = {1, 2, 3, 4};
    const std::vector<std::uint8_t> second = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::optional<Texture> texture;
    GLuint name = 0;
    std::vector<std::uint8_t> held;
};

class FrameBufferConstruction : public Operation {
public:
    void run() override { frame.emplace(64, 32); }
    [[nodiscard]] std::vector<std::string> documented() const override {
        return {noName("Texture", "glGenTextures"), noName("FrameBuffer", "glGenFramebuffers"),
                noName("FrameBuffer", "glGenRenderbuffers"), "Incomplete FrameBuffer."};
    }
    [[nodiscard]] std::string checkDone() const override {
        if (!frame->usable())
            return "not complete; ";
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        return type == GL_RENDERBUFFER ? "" : "no depth-stencil renderbuffer; ";
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (frame)
            return "a frame buffer exists after its construction threw; ";
        return bound == 0 ? "" : "a frame buffer is left bound; ";
    }
    void tearDown() override { frame.reset(); }

private:
    std::optional<FrameBuffer> frame;
};

const char* const vertexText = "#version 330 core\n"
                               "void main() { gl_Position = vec4(0.0); }\n";
const char* const fragmentText = "#version 330 core\n"
                                 "uniform float uValue;\n"
                                 "out vec4 colour;\n"
                                 "void main() { colour = vec4(uValue); }\n";

/// Shows the program's name, which the library keeps for derived programs.
class NamedProgram : public Program {
public:
    [[nodiscard]] GLuint name() const { return id; }
};

/// A program made, linked from two sources, used and given a uniform; or only made; or made
/// and killed; or linked and reloaded after a file changed; or a source compiled.
class ProgramOperation : public Operation {
public:
    enum Step { CONSTRUCT, LINK, KILL, RELOAD, SOURCE };
    explicit ProgramOperation(Step step)
        : step(step) {}

    void setUp() override {
        writeFile(dir / "p.vert", vertexText);
        writeFile(dir / "p.frag", fragmentText);
        if (step == LINK) {
            vertex.emplace(dir / "p.vert", Source::VERTEX);
            fragment.emplace(dir / "p.frag", Source::FRAGMENT);
        }
        if (step == KILL)
            program.emplace();
        if (step == RELOAD) {
            program.emplace();
            const Source vertex(dir / "p.vert", Source::VERTEX);
            const Source fragment(dir / "p.frag", Source::FRAGMENT);
            *program << vertex;
            *program << fragment;
            program->link();
        }
    }
    void snapshot() override {
        if (program)
            name = program->name();
    }
    void run() override {
        switch (step) {
        case CONSTRUCT:
            program.reset();
            program.emplace();
            break;
        case LINK:
            program.reset();
            program.emplace();
            *program << *vertex;
            *program << *fragment;
            program->link();
            program->use();
            program->setUniform("uValue", 0.5f);
            break;
        case KILL:
            program->kill();
            break;
        case RELOAD: {
            const auto file = dir / "p.frag";
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                                       std::chrono::seconds(1));
            if (!program->reload())
                throw std::logic_error("reload() saw no change");
            break;
        }
        case SOURCE:
            source.reset();
            source.emplace(dir / "p.frag", Source::FRAGMENT);
            break;
        }
    }
    [[nodiscard]] std::vector<std::string> documented() const override {
        const std::string file = std::filesystem::canonical(dir / "p.frag").string();
        const std::string vertexFile = std::filesystem::canonical(dir / "p.vert").string();
        return {noName("Program", "glCreateProgram"), vertexFile + " : \n *",
                // A link or compile that GL reports failed, with whatever log GL wrote.
                "Unknow : \n*", file + " : \n *",
                // A uniform GL gives no location is not entered: setting it is refused.
                "unordered_map::at",
                file + " : \n Cannot create a shader of stage " +
                    std::to_string(GL_FRAGMENT_SHADER)};
    }
    [[nodiscard]] std::string checkDone() const override {
        switch (step) {
        case CONSTRUCT:
            return glIsProgram(program->name()) == GL_TRUE ? "" : "no program; ";
        case LINK: {
            GLfloat value = 0.0f;
            glGetUniformfv(program->name(), glGetUniformLocation(program->name(), "uValue"),
                           &value);
            return value == 0.5f ? "" : "the uniform is not set; ";
        }
        case RELOAD:
            if (!linked(program->name()))
                return "the reloaded program is not linked; ";
            [[fallthrough]];
        case KILL:
            return glIsProgram(name) == GL_FALSE && glIsProgram(program->name()) == GL_TRUE
                       ? ""
                       : "the old program lives or the new one does not; ";
        case SOURCE:
            return source->usable() ? "" : "the source holds no shader; ";
        }
        return "";
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        if (step == KILL)
            return program->name() == name && glIsProgram(name) == GL_TRUE
                       ? ""
                       : "the program was not kept; ";
        if (step == RELOAD)
            return program->name() == name && linked(name) ? "" : "the program was not kept; ";
        if (step == CONSTRUCT)
            return program ? "a program exists after its construction threw; " : "";
        return "";
    }
    void tearDown() override {
        glUseProgram(0);
        program.reset();
        source.reset();
        fragment.reset();
        vertex.reset();
    }

private:
    static bool linked(GLuint program) {
        GLint status = GL_FALSE;
        if (glIsProgram(program) == GL_TRUE)
            glGetProgramiv(program, GL_LINK_STATUS, &status);
        return status == GL_TRUE;
    }

    Step step;
    TempDir dir;
    std::optional<Source> vertex;
    std::optional<Source> fragment;
    std::optional<Source> source;
    std::optional<NamedProgram> program;
    GLuint name = 0;
};

} // namespace

void addObjectOperations(Operations& table) {
    table.push_back({"VertexArrayConstruct", [] {
                         return std::make_unique<VertexArrayConstruction>();
                     }});
    table.push_back({"TextureConstruct", [] {
                         return std::make_unique<TextureOperation>(TextureOperation::CONSTRUCT);
                     }});
    table.push_back({"TextureStore", [] {
                         return std::make_unique<TextureOperation>(TextureOperation::STORE);
                     }});
    table.push_back({"TextureStoreImage", [] {
                         return std::make_unique<TextureOperation>(TextureOperation::STORE_IMAGE);
                     }});
    table.push_back({"FrameBufferConstruct", [] {
                         return std::make_unique<FrameBufferConstruction>();
                     }});
    table.push_back({"ProgramConstruct", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::CONSTRUCT);
                     }});
    table.push_back({"ProgramLinkAndSetUniform", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::LINK);
                     }});
    table.push_back({"ProgramKill", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::KILL);
                     }});
    table.push_back({"ProgramReload", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::RELOAD);
                     }});
    table.push_back({"SourceCompile", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::SOURCE);
                     }});
}

} // namespace tovra::test::faults
