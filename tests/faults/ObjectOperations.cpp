// The other operations of the fault table: vertex arrays, textures, frame buffers, shader
// sources and programs.
#include <GL/glew.h>

#include <array>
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

// Builds the message for a GL name that could not be made. For example, noName("Texture",
// "glGenTextures") gives "Texture got no GL name from glGenTextures: no current OpenGL context on
// this thread?". The documented() lists use it, so its wording has to stay equal to the text the
// library throws.
std::string noName(const char* owner, const char* call) {
    return std::string(owner) + " got no GL name from " + call +
           ": no current OpenGL context on this thread?";
}

// Constructs a vertex array and judges it by the object GL knows under its name and by the current
// binding. There is nothing to set up or snapshot, because the array does not exist before the
// run.
class VertexArrayConstruction : public Operation {
public:
    // emplace destroys an array left by an earlier run before it builds the new one. If the
    // constructor throws, the optional stays empty, which is what checkUnchanged looks for.
    void run() override { array.emplace(true); }
    [[nodiscard]] std::vector<std::string> documented() const override {
        return {noName("VertexArray", "glGenVertexArrays")};
    }
    // Dereferences the optional, so it may be called after a successful run only. A generated name
    // becomes a vertex array object when it is first bound, so both conditions depend on the
    // constructor having bound it.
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
    // CONSTRUCT starts without a texture. The two STORE steps start from the 2 × 2 image of setUp
    // and differ in how the 4 × 3 image is handed over.
    enum Step { CONSTRUCT, STORE, STORE_IMAGE };
    explicit TextureOperation(Step step)
        : step(step) {}

    // For CONSTRUCT the optional stays empty, so snapshot records nothing and `name` stays 0.
    void setUp() override {
        if (step == CONSTRUCT)
            return;
        texture.emplace(0, GL_TEXTURE_2D);
        // GL_RED has one byte per texel, so the 2 × 2 image takes the four bytes of `first`.
        texture->store(2, 2, first.data(), GL_RED);
    }
    // Keeps the name and the bytes as GL returns them. checkUnchanged then compares two read-backs
    // of the same kind instead of comparing GL with `first`.
    void snapshot() override {
        if (texture) {
            name = texture->identifier();
            held = texImage(name, 0, GL_RED);
        }
    }
    void run() override {
        if (step == CONSTRUCT) {
            // The old texture is gone before the new one is built, so after a throw the optional
            // is empty.
            texture.reset();
            texture.emplace(0, GL_TEXTURE_2D);
        } else if (step == STORE) {
            texture->store(4, 3, second.data(), GL_RED);
        } else {
            // The TextureBuffer is built inside run(), so its construction is part of the
            // operation too, not just the store.
            const TextureBuffer image(4, 3, second.data(), GL_RED);
            texture->store(image);
        }
    }
    // The second text contains the name recorded by snapshot, so the list is right only when asked
    // for after it. With name 7 it reads "Cannot make a 4 x 3 image of format GL_RED for texture
    // 7; it keeps its 2 x 2 image."
    [[nodiscard]] std::vector<std::string> documented() const override {
        return {noName("Texture", "glGenTextures"),
                "Cannot make a 4 x 3 image of format GL_RED for texture " + std::to_string(name) +
                    "; it keeps its 2 x 2 image."};
    }
    [[nodiscard]] std::string checkDone() const override {
        if (step == CONSTRUCT)
            return texture->valid() ? "" : "no texture name; ";
        // 4 × 3 texels of one byte make 12 bytes, the length of `second`, so a wrong size fails
        // this comparison as well as wrong contents.
        if (texImage(texture->identifier(), 0, GL_RED) != second)
            return "the image is not the one stored; ";
        // A successful store is expected to put the image under a new name and delete the old one.
        // `name` must come from a snapshot taken just before the store, since GL may hand out a
        // deleted name again.
        if (glIsTexture(name) == GL_TRUE)
            return "the old name is still alive; ";
        return "";
    }
    // A failed store must leave the same texture object with the same bytes. The name is compared
    // first, so the image read afterwards is known to belong to the object the texture still
    // refers to.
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

// Constructs a 64 × 32 target with the constructor that takes no Settings and inspects its
// attachments through GL. The documented texts cover its colour texture, the framebuffer name, the
// renderbuffer name and an incomplete result.
class FrameBufferConstruction : public Operation {
public:
    void run() override { frame.emplace(64, 32); }
    [[nodiscard]] std::vector<std::string> documented() const override {
        return {noName("Texture", "glGenTextures"), noName("FrameBuffer", "glGenFramebuffers"),
                noName("FrameBuffer", "glGenRenderbuffers"), "Incomplete FrameBuffer."};
    }
    // The attachment queries act on whatever is bound to GL_FRAMEBUFFER, and none of these lines
    // binds it, so the new frame buffer has to be bound by the time they run.
    [[nodiscard]] std::string checkDone() const override {
        if (!frame->usable())
            return "not complete; ";
        // A GL query that fails leaves its output untouched, so starting from GL_NONE, and from 0
        // for the colour name below, makes a failed query count as a missing attachment.
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        GLint colour = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &colour);
        if (static_cast<GLuint>(colour) != frame->texture().identifier())
            return "its colour texture is not attached; ";
        return type == GL_RENDERBUFFER ? "" : "no depth-stencil renderbuffer; ";
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        // Starting from -1 keeps a query that wrote nothing from passing as the default
        // framebuffer, whose binding is 0.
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

/// A texture stored with a format of its own, 2 × 2 and then 4 × 3 from a TextureBuffer as
/// sRGB; or a cube map of 1 × 1 faces stored again with 2 × 2 ones.
class FormatStoreOperation : public Operation {
public:
    // SRGB works on a 2D texture with one image, CUBE on a cube map with six. Each helper below
    // that returns a list has one entry per image, so both steps share the same comparisons.
    enum Step { SRGB, CUBE };
    explicit FormatStoreOperation(Step step)
        : step(step) {}

    void setUp() override {
        texture.emplace(0, step == SRGB ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP);
        if (step == SRGB)
            texture->store(image(2, 2, 1), GL_SRGB8_ALPHA8);
        else
            texture->storeCube(faces(1, 1), GL_RGBA8);
    }
    // The images are read back from GL before the run. documented() and both checks depend on
    // `name`, so this must come before them.
    void snapshot() override {
        name = texture->identifier();
        held = images(name);
    }
    void run() override {
        if (step == SRGB)
            texture->store(image(4, 3, 2), GL_SRGB8_ALPHA8);
        else
            texture->storeCube(faces(2, 2), GL_RGBA8);
    }
    // The promised text depends on the step: SRGB keeps a 2 x 2 image, CUBE a 1 x 1 cube map. Both
    // name the texture by its identifier from before the store.
    [[nodiscard]] std::vector<std::string> documented() const override {
        const std::string format = step == SRGB ? "GL_SRGB8_ALPHA8" : "GL_RGBA8";
        return {noName("Texture", "glGenTextures"),
                step == SRGB
                    ? "Cannot make a 4 x 3 image of format " + format + " for texture " +
                          std::to_string(name) + "; it keeps its 2 x 2 image."
                    : "Cannot make a 2 x 2 cube map of format " + format + " for texture " +
                          std::to_string(name) + "; it keeps its 1 x 1 cube map."};
    }
    [[nodiscard]] std::string checkDone() const override {
        // One byte list for the 2D image or six for the cube faces. Comparing the nested vectors
        // checks the number of images, their sizes and their bytes at once.
        const std::vector<std::vector<std::uint8_t>> expected =
            step == SRGB ? std::vector<std::vector<std::uint8_t>>{bytesOf(image(4, 3, 2))}
                         : allBytes(faces(2, 2));
        if (images(texture->identifier()) != expected)
            return "the images are not the ones stored; ";
        if (glIsTexture(name) == GL_TRUE)
            return "the old name is still alive; ";
        return "";
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        if (texture->identifier() != name)
            return "the name changed; ";
        if (images(name) != held)
            return "the old images changed; ";
        return "";
    }
    void tearDown() override { texture.reset(); }

private:
    /// An RGBA image whose bytes count up from `first`.
    static TextureBuffer image(std::uint32_t width, std::uint32_t height, std::uint8_t first) {
        // Multiplying from std::size_t keeps the product out of 32-bit arithmetic. A 4 × 3 image
        // takes 48 bytes, which count from 2 to 49 when `first` is 2; a value past 255 would wrap
        // to 0.
        std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(first + i);
        TextureBuffer made(width, height, bytes.data(), GL_RGBA);
        made.load(bytes.data(), bytes.size());
        return made;
    }
    static std::vector<std::uint8_t> bytesOf(const TextureBuffer& image) {
        return {image.data_ptr(), image.data_ptr() + image.size()};
    }
    // Gives each face its own bytes, so swapped or repeated faces show up. With `first` 2 and side
    // 2 the faces start at 2, 42, 82, 122, 162 and 202. Each takes 16 bytes, so the ranges do not
    // overlap and the last ends at 217, within a byte.
    static std::array<TextureBuffer, 6> faces(std::uint32_t side, std::uint8_t first) {
        std::array<TextureBuffer, 6> made;
        for (std::size_t f = 0; f < made.size(); ++f)
            made[f] = image(side, side, static_cast<std::uint8_t>(first + 40 * f));
        return made;
    }
    static std::vector<std::vector<std::uint8_t>> allBytes(const std::array<TextureBuffer, 6>& of) {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const TextureBuffer& face : of)
            bytes.push_back(bytesOf(face));
        return bytes;
    }
    /// Level 0 of each image the texture holds, as RGBA bytes.
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> images(GLuint texture) const {
        if (step == SRGB)
            return {texImage(texture, 0, GL_RGBA)};
        std::vector<std::vector<std::uint8_t>> found;
        // The cube map is left bound to GL_TEXTURE_CUBE_MAP when the method returns.
        glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
        GLint side = 0;
        // The width of the +X face stands for all six, as cube map faces are square and of one
        // size. A side of 2 gives 2 * 2 * 4 = 16 bytes per face.
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_WIDTH, &side);
        // The six face targets have consecutive values, in the order +X, -X, +Y, -Y, +Z, -Z, so
        // adding the index reaches each one. The faces given to storeCube are compared in that
        // same order.
        for (GLenum face = 0; face < 6; ++face) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(side * side * 4));
            glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          bytes.data());
            found.push_back(bytes);
        }
        return found;
    }

    Step step;
    std::optional<Texture> texture;
    GLuint name = 0;
    std::vector<std::vector<std::uint8_t>> held;
};

/// What GL says of an attachment of the bound framebuffer: its kind, and the size of its
/// storage.
struct AttachedStorage {
    // The defaults describe an empty attachment point. The defaulted comparison covers kind, width
    // and height, so a texture and a renderbuffer of equal size still differ.
    GLint type = GL_NONE;
    GLint width = 0;
    GLint height = 0;
    bool operator==(const AttachedStorage&) const = default;
};

// Finds what is attached at `point`, then asks that object for its own size, since the attachment
// query does not give one. A texture is read as a 2D texture at level 0. It changes GL state: the
// texture or renderbuffer it looked at stays bound.
AttachedStorage attachedStorage(GLuint framebuffer, GLenum point) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    AttachedStorage found;
    GLint name = 0;
    // For GL_DEPTH_STENCIL_ATTACHMENT, GL answers only if the same object serves both depth and
    // stencil. Otherwise the query fails and `type` stays GL_NONE, so split attachments do not
    // pass as a depth-stencil one.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &found.type);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    const auto object = static_cast<GLuint>(name);
    if (found.type == GL_TEXTURE) {
        glBindTexture(GL_TEXTURE_2D, object);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &found.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &found.height);
    } else if (found.type == GL_RENDERBUFFER) {
        glBindRenderbuffer(GL_RENDERBUFFER, object);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &found.width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &found.height);
    }
    // Leaves framebuffer 0 bound whatever was bound before, so callers must not count on their own
    // binding lasting through this call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return found;
}

/// The attachments a target of these settings has.
std::vector<GLenum> attachmentPoints(const FrameBuffer::Settings& settings) {
    std::vector<GLenum> points;
    for (GLsizei i = 0; i < settings.colourAttachments; ++i)
        points.push_back(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i));
    // The depth-stencil point must stay last: checkDone takes the last entry as the depth and all
    // before it as colours. Two colour attachments give GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT0
    // + 1 and then this one.
    points.push_back(GL_DEPTH_STENCIL_ATTACHMENT);
    return points;
}

/// A target of the Settings constructor made, or made 8 × 8 and resized to 20 × 12.
class SettingsFrameBufferOperation : public Operation {
public:
    SettingsFrameBufferOperation(FrameBuffer::Settings settings, bool resize)
        : settings(settings)
        , resize(resize) {}

    // Only a resize needs an existing target. Binding the default framebuffer matters to the
    // construction case, where checkUnchanged expects binding 0 after a throw.
    void setUp() override {
        if (resize)
            frame.emplace(8, 8, settings);
        FrameBuffer::BindDefaultFrameBuffer();
    }
    void snapshot() override {
        if (frame)
            held = storage(*frame);
    }
    void run() override {
        // A resize works on the target from setUp, while a construction drops any earlier target
        // first, so a throwing constructor leaves the optional empty.
        if (resize) {
            frame->resize(20, 12);
        } else {
            frame.reset();
            frame.emplace(20, 12, settings);
        }
    }
    [[nodiscard]] std::vector<std::string> documented() const override {
        // A failed resize has two documented outcomes: the old storage was made again, or it was
        // lost too. checkUnchanged tells them apart by the words "keeps its size", which occur in
        // the first text only.
        if (resize)
            return {"FrameBuffer::resize: GL could not make the storage of 20 x 12; the target "
                    "keeps its size 8 x 8, contents undefined",
                    "FrameBuffer::resize: GL could not make the storage of 20 x 12; nor that of "
                    "its size 8 x 8 again: it is incomplete until a resize succeeds"};
        return {noName("Texture", "glGenTextures"), noName("FrameBuffer", "glGenFramebuffers"),
                noName("FrameBuffer", "glGenRenderbuffers"), "FrameBuffer colour *"};
    }
    [[nodiscard]] std::string checkDone() const override {
        // Multisampled colours are expected in renderbuffers, single-sampled ones in textures.
        // With `samples` 4 each colour entry must equal {GL_RENDERBUFFER, 20, 12}.
        const AttachedStorage expected{settings.samples > 0 ? GL_RENDERBUFFER : GL_TEXTURE, 20, 12};
        const auto found = storage(*frame);
        // Stops before the last entry, which is the depth-stencil one. Writing i + 1 < size avoids
        // subtracting from an unsigned size.
        for (std::size_t i = 0; i + 1 < found.size(); ++i)
            if (found[i] != expected)
                return "colour attachment " + std::to_string(i) + " is not 20 x 12; ";
        if (found.back() != AttachedStorage{GL_RENDERBUFFER, 20, 12})
            return "the depth is not a 20 x 12 renderbuffer; ";
        if (frame->width() != 20 || frame->height() != 12)
            return "width() and height() are not 20 x 12; ";
        return frame->usable() ? "" : "not complete; ";
    }
    // Without a resize there must be no target and no framebuffer left bound. After a failed
    // resize the expected state depends on `what`, the message that was thrown. Pixels are not
    // compared, because the documented text calls the contents undefined.
    [[nodiscard]] std::string checkUnchanged(const std::string& what) const override {
        if (!resize) {
            GLint bound = -1;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            if (frame)
                return "a frame buffer exists after its construction threw; ";
            return bound == 0 ? "" : "a frame buffer is left bound; ";
        }
        // Holds for both outcomes: even a target that lost its storage must still report 8 × 8.
        if (frame->width() != 8 || frame->height() != 8)
            return "width() and height() are not the old 8 x 8; ";
        // Kept: the old storage again, complete. Lost, as reported: incomplete.
        const bool kept = what.find("keeps its size") != std::string::npos;
        if (kept && storage(*frame) != held)
            return "the storage is not the old one; ";
        // Works in both directions: a kept target must be complete, and one reported lost must not
        // be.
        if (frame->usable() != kept)
            return kept ? "not complete; " : "complete although reported lost; ";
        return "";
    }
    void tearDown() override { frame.reset(); }

private:
    // Lists the storage in the order of attachmentPoints, so two lists from the same settings can
    // be compared entry by entry.
    [[nodiscard]] std::vector<AttachedStorage> storage(const FrameBuffer& target) const {
        std::vector<AttachedStorage> found;
        for (const GLenum point : attachmentPoints(settings))
            found.push_back(attachedStorage(target.identifier(), point));
        return found;
    }

    FrameBuffer::Settings settings;
    bool resize;
    std::optional<FrameBuffer> frame;
    std::vector<AttachedStorage> held;
};

/// A multisampled target resolved into a single-sampled one of its size.
class BlitOperation : public Operation {
public:
    // Clears the target to blue and the source to red, so a pixel the blit did not reach can be
    // told from a copied one. The source has 4 samples and the target none; both are 8 × 8.
    void setUp() override {
        source.emplace(8, 8, FrameBuffer::Settings{.samples = 4});
        target.emplace(8, 8, FrameBuffer::Settings{});
        target->bind();
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        source->bind();
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Puts the clear colour back to GL's initial value, as it is context state that would
        // outlast this operation.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        FrameBuffer::BindDefaultFrameBuffer();
    }
    void run() override { source->blitTo(*target); }
    // The empty list means no exception is acceptable here, and checkUnchanged accordingly reports
    // any throw as a difference.
    [[nodiscard]] std::vector<std::string> documented() const override { return {}; }
    [[nodiscard]] std::string checkDone() const override {
        const std::vector<float> pixels = target->readFloats();
        bool red = true;
        // Steps over four floats per pixel and tests red and blue. A copied pixel has red 1 and
        // blue 0, an untouched one red 0 and blue 1. Green and alpha are the same in both clears
        // and would tell nothing.
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            red = red && pixels[i] == 1.0f && pixels[i + 2] == 0.0f;
        // A blit GL does not make copies nothing and says so through its error state, which
        // blitTo leaves to the caller, as documented.
        if (!red && glGetError() == GL_NO_ERROR)
            return "nothing copied and no GL error pending; ";
        // The blit needs a read framebuffer, so this sees that the binding is back at 0, where
        // setUp left it. The -1 keeps a failed query from passing.
        GLint read = -1;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        return read == 0 ? "" : "the read framebuffer binding changed; ";
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        return "blitTo threw; ";
    }
    void tearDown() override {
        source.reset();
        target.reset();
    }

private:
    std::optional<FrameBuffer> source;
    std::optional<FrameBuffer> target;
};

const char* const vertexText = "#version 330 core\n"
                               "void main() { gl_Position = vec4(0.0); }\n";
// Compute shaders entered core GLSL with version 430, hence the higher version than in the other
// two sources.
const char* const computeText = "#version 430\n"
                                "layout(local_size_x = 1) in;\n"
                                "void main() {}\n";

// uValue feeds the output colour, which keeps it an active uniform. A linker may drop an unused
// one, and then it has no location to set or read.
const char* const fragmentText = "#version 330 core\n"
                                 "uniform float uValue;\n"
                                 "out vec4 colour;\n"
                                 "void main() { colour = vec4(uValue); }\n";

/// Shows the program's name, which the library keeps for derived programs.
class NamedProgram : public Program {
public:
    using Program::Program;
    [[nodiscard]] GLuint name() const { return id; }
};

/// A program made, linked from two sources, used and given a uniform; or only made; or made
/// and killed; or linked and reloaded after a file changed; or a source compiled; or a
/// compute program made from its file.
class ProgramOperation : public Operation {
public:
    // The step decides what setUp prepares, what run does and what the checks compare. SOURCE
    // leaves the program empty and works on `source` alone.
    enum Step { CONSTRUCT, LINK, KILL, RELOAD, SOURCE, COMPUTE };
    explicit ProgramOperation(Step step)
        : step(step) {}

    void setUp() override {
        // All three files are written for every step, because documented() resolves all three
        // paths and std::filesystem::canonical throws for a file that does not exist.
        writeFile(dir / "p.vert", vertexText);
        writeFile(dir / "p.frag", fragmentText);
        writeFile(dir / "p.comp", computeText);
        // The sources are made here, before a fault is armed, so run() covers creating the
        // program, linking it and setting the uniform.
        if (step == LINK) {
            vertex.emplace(dir / "p.vert", Source::VERTEX);
            fragment.emplace(dir / "p.frag", Source::FRAGMENT);
        }
        if (step == KILL)
            program.emplace();
        // These two sources live only until the end of this block, so the later reload runs with
        // no Source object held by this class.
        if (step == RELOAD) {
            program.emplace();
            const Source vertex(dir / "p.vert", Source::VERTEX);
            const Source fragment(dir / "p.frag", Source::FRAGMENT);
            *program << vertex;
            *program << fragment;
            program->link();
        }
    }
    // For steps that start without a program `name` stays 0; KILL and RELOAD need the real name to
    // tell the old program from the new.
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
            // 0.5 has an exact binary form, so checkDone can compare the value read back with ==.
            program->setUniform("uValue", 0.5f);
            break;
        case KILL:
            program->kill();
            break;
        case RELOAD: {
            const auto file = dir / "p.frag";
            // Moves the file's time one second past its present value, so the change is visible at
            // once, without waiting for the clock, and again on each further run. The text of the
            // shader stays the same.
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                                       std::chrono::seconds(1));
            // A reload that reports no change would test nothing. The exception's text matches
            // none of the documented ones, so it is not taken for an expected failure.
            if (!program->reload())
                throw std::logic_error("reload() saw no change");
            break;
        }
        case SOURCE:
            source.reset();
            source.emplace(dir / "p.frag", Source::FRAGMENT);
            break;
        case COMPUTE:
            program.reset();
            program.emplace(dir / "p.comp");
            break;
        }
    }
    [[nodiscard]] std::vector<std::string> documented() const override {
        // The texts name files by canonical path: absolute, with symbolic links resolved. The
        // files must exist at this point, so setUp has to come first. One list serves all steps.
        const std::string file = std::filesystem::canonical(dir / "p.frag").string();
        const std::string vertexFile = std::filesystem::canonical(dir / "p.vert").string();
        const std::string computeFile = std::filesystem::canonical(dir / "p.comp").string();
        return {noName("Program", "glCreateProgram"), vertexFile + " : \n *",
                // A link or compile that GL reports failed, with whatever log GL wrote.
                "Unknow : \n*", file + " : \n *",
                // A uniform GL gives no location is not entered: setting it is refused.
                // ("Program <id> (<files>) has no active uniform ...").
                "Program *",
                file + " : \n Cannot create a shader of stage " +
                    std::to_string(GL_FRAGMENT_SHADER) + ": glCreateShader gave 0 *",
                computeFile + " : \n *"};
    }
    [[nodiscard]] std::string checkDone() const override {
        switch (step) {
        case CONSTRUCT:
            return glIsProgram(program->name()) == GL_TRUE ? "" : "no program; ";
        case LINK: {
            // Starts at 0 so that a failed read cannot equal the expected 0.5.
            GLfloat value = 0.0f;
            glGetUniformfv(program->name(), glGetUniformLocation(program->name(), "uValue"),
                           &value);
            return value == 0.5f ? "" : "the uniform is not set; ";
        }
        // A reload must first give a linked program and then meets the same condition as KILL: the
        // old name is gone and the program holds a live one.
        case RELOAD:
            if (!linked(program->name()))
                return "the reloaded program is not linked; ";
            [[fallthrough]];
        case KILL:
            // Both kill() and a successful reload() are expected to leave the object with a new GL
            // program in place of the one in `name`.
            return glIsProgram(name) == GL_FALSE && glIsProgram(program->name()) == GL_TRUE
                       ? ""
                       : "the old program lives or the new one does not; ";
        case SOURCE:
            return source->usable() ? "" : "the source holds no shader; ";
        case COMPUTE:
            return linked(program->name()) ? "" : "the compute program is not linked; ";
        }
        return "";
    }
    // KILL and RELOAD must keep the old program, for RELOAD still linked. CONSTRUCT and COMPUTE
    // must leave no program behind. LINK and SOURCE have nothing to compare, since run() drops
    // their previous program or source first.
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        if (step == KILL)
            return program->name() == name && glIsProgram(name) == GL_TRUE
                       ? ""
                       : "the program was not kept; ";
        if (step == RELOAD)
            return program->name() == name && linked(name) ? "" : "the program was not kept; ";
        if (step == CONSTRUCT || step == COMPUTE)
            return program ? "a program exists after its construction threw; " : "";
        return "";
    }
    void tearDown() override {
        // Must come before the reset: GL only marks a program for deletion while it is in use, so
        // without this the one used by LINK would outlive its owner.
        glUseProgram(0);
        program.reset();
        source.reset();
        fragment.reset();
        vertex.reset();
    }

private:
    // Asks for the link status only when the name is a program, as the query on any other name
    // raises a GL error. A name that is gone counts as not linked.
    static bool linked(GLuint program) {
        GLint status = GL_FALSE;
        if (glIsProgram(program) == GL_TRUE)
            glGetProgramiv(program, GL_LINK_STATUS, &status);
        return status == GL_TRUE;
    }

    Step step;
    // Declared before the sources and the program, so it is destroyed after them and its files
    // outlast the objects made from them.
    TempDir dir;
    std::optional<Source> vertex;
    std::optional<Source> fragment;
    std::optional<Source> source;
    std::optional<NamedProgram> program;
    GLuint name = 0;
};

} // namespace

// Adds one row per operation: a name and a function that makes a fresh object. Nothing is built
// until that function is called, so filling the table needs no GL context.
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
    table.push_back({"TextureStoreFormat", [] {
                         return std::make_unique<FormatStoreOperation>(FormatStoreOperation::SRGB);
                     }});
    table.push_back({"TextureStoreCube", [] {
                         return std::make_unique<FormatStoreOperation>(FormatStoreOperation::CUBE);
                     }});
    // Two colour attachments plus the depth-stencil one make three points to check. The final
    // `false` selects construction; the resize rows below repeat the same settings with `true`.
    table.push_back({"FrameBufferSettingsConstruct", [] {
                         return std::make_unique<SettingsFrameBufferOperation>(
                             FrameBuffer::Settings{.colour = GL_RGBA16F, .colourAttachments = 2},
                             false);
                     }});
    // With samples above 0 the checks expect renderbuffers for the colours, so this row and its
    // resize twin cover the other branch of checkDone.
    table.push_back({"FrameBufferMultisampledConstruct", [] {
                         return std::make_unique<SettingsFrameBufferOperation>(
                             FrameBuffer::Settings{.samples = 4, .colourAttachments = 2}, false);
                     }});
    table.push_back({"FrameBufferResize", [] {
                         return std::make_unique<SettingsFrameBufferOperation>(
                             FrameBuffer::Settings{.colour = GL_RGBA16F, .colourAttachments = 2},
                             true);
                     }});
    table.push_back({"FrameBufferMultisampledResize", [] {
                         return std::make_unique<SettingsFrameBufferOperation>(
                             FrameBuffer::Settings{.samples = 4, .colourAttachments = 2}, true);
                     }});
    table.push_back({"FrameBufferBlit", [] {
                         return std::make_unique<BlitOperation>();
                     }});
    table.push_back({"ProgramConstruct", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::CONSTRUCT);
                     }});
    table.push_back({"ProgramLinkAndSetUniform", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::LINK);
                     }});
    table.push_back({"ProgramComputeConstruct", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::COMPUTE);
                     }});
    table.push_back({"ProgramKill", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::KILL);
                     }});
    table.push_back({"ProgramReload", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::RELOAD);
                     }});
    // Uses ProgramOperation although no program is made, because its setUp writes the shader file
    // that the Source is compiled from.
    table.push_back({"SourceCompile", [] {
                         return std::make_unique<ProgramOperation>(ProgramOperation::SOURCE);
                     }});
}

} // namespace tovra::test::faults
