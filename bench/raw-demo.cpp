// tovra-raw-demo: the demo's scene written in plain OpenGL, GLFW and stb_image, as a program
// without the library would draw it. Same window, same GL calls in the same order (creation,
// every frame, destruction), same lines on standard output; bench/compare-demo.sh runs the two
// side by side. Run it from the project root, where it finds assets/.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

// Uploads three vertex sets, one image, two offscreen targets and two shader programs to GL, then
// draws the textured quad once per frame until the window is told to close. The helpers work on
// the context that main makes current and pass data through its bindings: they leave what they
// made bound, and later steps rely on it or bind their own. An allocation, image, shader or
// framebuffer that fails raises std::runtime_error, which main prints before returning 1. On a
// normal end, main releases the GL objects itself through the delete helpers, as the structs hold
// bare names and have no destructors.
constexpr int windowWidth = 1200;
constexpr int windowHeight = 720;

constexpr float c1r = 33.0f / 255.0f, c1g = 114.0f / 255.0f, c1b = 255.0f / 255.0f;
constexpr float c2r = 217.0f / 255.0f, c2g = 63.0f / 255.0f, c2b = 114.0f / 255.0f;
constexpr float c3r = 190.0f / 255.0f, c3g = 105.0f / 255.0f, c3b = 170.0f / 255.0f;

/// A vertex array and its buffer, with `capacity` floats of store and attributes of `sizes`.
struct Mesh {
    GLuint vertexArray = 0;
    GLuint buffer = 0;
};

// The data must fit in the capacity, which counts floats, not bytes or vertices: nothing here
// checks it before the copy. The largest set in main has 12 vertices of 6 floats, 72 in a store of
// 128. Both the vertex array and the buffer are still bound on return.
Mesh makeMesh(const std::vector<GLint>& sizes, GLsizeiptr capacity,
              const std::vector<float>& data) {
    Mesh mesh;
    glGenVertexArrays(1, &mesh.vertexArray);
    glBindVertexArray(mesh.vertexArray);
    glGenBuffers(1, &mesh.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
    const GLsizeiptr bytes = capacity * static_cast<GLsizeiptr>(sizeof(float));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    // Starts at a size no buffer can have, so a query that writes nothing also counts as a failed
    // allocation. glBufferData itself returns no status, hence the size is read back.
    GLint64 made = -1;
    glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &made);
    if (made != bytes)
        throw std::runtime_error("Cannot allocate a vertex buffer.");
    // Attributes are interleaved, so the stride is the sum of all sizes: {3, 2} gives 5 floats, 20
    // bytes from one vertex to the next.
    GLint stride = 0;
    for (const GLint size : sizes)
        stride += size;
    GLuint index = 0;
    GLint offset = 0;
    for (const GLint size : sizes) {
        // The pointer call records the buffer now bound to GL_ARRAY_BUFFER in the bound vertex
        // array, so both must be bound before this loop. The last argument is a byte offset into
        // that buffer, not an address: for {3, 3}, attribute 0 starts at 0 and attribute 1 at 12,
        // with a stride of 24.
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride * GLsizei{sizeof(float)},
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        glEnableVertexAttribArray(index);
        ++index;
        offset += size;
    }

    // Both names are still bound from above, so these two calls change no state; they keep the
    // call sequence the header promises.
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
    void* store = glMapBuffer(GL_ARRAY_BUFFER, GL_READ_WRITE);
    if (store == nullptr)
        throw std::runtime_error("Cannot map a vertex buffer.");
    std::memcpy(store, data.data(), data.size() * sizeof(float));
    // The buffer has to be unmapped before a draw may read from it, and the store pointer is dead
    // from here on.
    glUnmapBuffer(GL_ARRAY_BUFFER);
    return mesh;
}

/// Leaves the bindings as they were unless they name this mesh, then deletes it.
void deleteMesh(const Mesh& mesh) {
    GLint current = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &current);
    // GL_ARRAY_BUFFER is context state, not part of the vertex array, so the two bindings are
    // tested separately. At shutdown the mesh made last is still the bound buffer and takes this
    // branch; the two deleted after it find 0 bound and skip it.
    if (static_cast<GLuint>(current) == mesh.buffer) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &current);
        if (static_cast<GLuint>(current) == mesh.vertexArray)
            glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glDeleteBuffers(1, &mesh.buffer);
    // Asked again because the query above runs only when the buffer was the current one; a vertex
    // array can be bound while another buffer is.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &current);
    if (static_cast<GLuint>(current) == mesh.vertexArray)
        glBindVertexArray(0);
    glDeleteVertexArrays(1, &mesh.vertexArray);
}

/// A fresh texture name bound to GL_TEXTURE_2D with level 0 from `pixels`, its mipmap chain,
/// both filters GL_NEAREST and S and T clamped to the border; `created` is the name made
/// before, deleted once the new image is known to exist.
GLuint storeTexture(GLuint created, GLsizei width, GLsizei height, const unsigned char* pixels,
                    GLenum format) {
    // The new name is generated while the old one is still in use, so the two differ and deleting
    // the old one later can't touch the new texture.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Tightly packed rows whatever unpack state was left set: each state read, what differs
    // from tight rows set for the upload and put back after it.
    const GLenum names[8] = {GL_UNPACK_ALIGNMENT,   GL_UNPACK_ROW_LENGTH,   GL_UNPACK_SKIP_ROWS,
                             GL_UNPACK_SKIP_PIXELS, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES,
                             GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST};
    // Alignment is the value that matters under GL's defaults, where it is 4: an RGB row 5 pixels
    // wide has 15 bytes, and GL would step 16 to the next row, shearing the picture. With 1 it
    // steps 15.
    const GLint tight[8] = {1, 0, 0, 0, 0, 0, GL_FALSE, GL_FALSE};
    GLint saved[8] = {};
    for (int i = 0; i < 8; ++i) {
        glGetIntegerv(names[i], &saved[i]);
        if (saved[i] != tight[i])
            glPixelStorei(names[i], tight[i]);
    }
    // While a buffer is bound here, GL takes the pixel pointer as an offset into that buffer
    // instead of client memory, so it is unbound for the upload and bound again afterwards.
    GLint unpackBuffer = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    if (unpackBuffer != 0)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Null pixels allocate the level and leave its contents undefined, which is how makeTarget
    // calls this. The same format serves as internal format and as layout of the source bytes.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    for (int i = 0; i < 8; ++i)
        if (saved[i] != tight[i])
            glPixelStorei(names[i], saved[i]);
    if (unpackBuffer != 0)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    // A refused upload leaves level 0 without the requested size, so reading the size back detects
    // it.
    GLint madeWidth = 0;
    GLint madeHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &madeHeight);
    if (madeWidth != width || madeHeight != height)
        throw std::runtime_error("Cannot make a texture image.");
    // Reached only after the size check, so on a throw the caller's old name still exists. After
    // this the caller must use the returned name, as the one passed in is gone.
    glDeleteTextures(1, &created);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL_NEAREST without a mipmap mode samples level 0 alone, so the smaller levels made above
    // don't affect what is drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

/// An offscreen framebuffer: an RGB colour texture and a depth-and-stencil renderbuffer.
struct Target {
    // Owned by whoever holds the struct: copies share the same GL names, so deleteTarget must run
    // once per target, not per copy.
    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
};

Target makeTarget() {
    Target target;
    // This first name only feeds storeTexture, which deletes it and returns another; the
    // attachment below must use the returned one.
    glGenTextures(1, &target.texture);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    target.texture = storeTexture(target.texture, windowWidth, windowHeight, nullptr, GL_RGB);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    // Replaces the border clamping that storeTexture set, so sampling outside the target repeats
    // its edge texels instead of the border colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    glGenRenderbuffers(1, &target.renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, target.renderbuffer);
    // One renderbuffer holds 24 bits of depth and 8 of stencil, at the same size as the colour
    // texture.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, windowWidth, windowHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              target.renderbuffer);
    // GL may refuse an attachment and call the rest complete: what is attached is read back.
    GLint colourName = 0;
    // The combined attachment fills the depth and stencil points together, so asking the depth
    // point is enough to find the renderbuffer's name.
    GLint depthName = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &colourName);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthName);
    // The default framebuffer is bound before the names are compared, so a throw there doesn't
    // leave the rejected one current. The status check needs the target bound again, and on
    // success it stays bound for the caller.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (static_cast<GLuint>(colourName) != target.texture ||
        static_cast<GLuint>(depthName) != target.renderbuffer)
        throw std::runtime_error("Incomplete FrameBuffer.");
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("Incomplete FrameBuffer.");
    return target;
}

// No binding checks are needed: when a bound renderbuffer, framebuffer or texture is deleted, GL
// resets that binding of the current context to 0.
void deleteTarget(const Target& target) {
    glDeleteRenderbuffers(1, &target.renderbuffer);
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.texture);
}

// The path is resolved against the working directory. The caller owns the returned shader and must
// delete it.
GLuint compile(const char* file, GLenum stage) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error(std::string("Can't open : ") + file);
    std::ostringstream text;
    text << stream.rdbuf();
    const std::string source = text.str();
    const GLchar* const string = source.c_str();
    const GLuint shader = glCreateShader(stage);
    // Null lengths mean the source is read up to its terminating zero. GL copies the text, so the
    // string may go when the function returns.
    glShaderSource(shader, 1, &string, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        // GL cuts a longer log to fit and ends it with a zero, so at most 511 characters reach the
        // message.
        std::array<GLchar, 512> log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        // The name is known only here, so it has to be deleted before the throw.
        glDeleteShader(shader);
        throw std::runtime_error(std::string(file) + "\n" + log.data());
    }
    return shader;
}

/// Links the two stages into `program` and returns the location of `wanted`, reading every
/// active uniform's location on the way.
GLint link(GLuint program, const char* vertexFile, const char* fragmentFile, const char* wanted) {
    const GLuint vertex = compile(vertexFile, GL_VERTEX_SHADER);
    GLuint fragment = 0;
    // The vertex shader already exists, so it is deleted if the second file can't be opened or
    // compiled, and the original exception goes on to main.
    try {
        fragment = compile(fragmentFile, GL_FRAGMENT_SHADER);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        std::array<GLchar, 512> log{};
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteShader(fragment);
        glDeleteShader(vertex);
        throw std::runtime_error(log.data());
    }
    // Stays -1 when no active uniform has the wanted name; the caller decides whether that is an
    // error.
    GLint location = -1;
    GLint active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    for (GLint index = 0; index < active; ++index) {
        std::array<GLchar, 64> name{};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()),
                           &length, &size, &type, name.data());
        const GLint where = glGetUniformLocation(program, name.data());
        const std::string full(name.data());
        // GL reports an array under its first element, such as "uSamp[0]", and the cut at the
        // bracket turns it into "uSamp". Without a bracket, find gives npos and the whole name is
        // compared.
        if (full.substr(0, full.find('[')) == wanted)
            location = where;
    }
    // Both shaders are still attached, so GL only marks them here and frees them when the program
    // is deleted.
    glDeleteShader(fragment);
    glDeleteShader(vertex);
    return location;
}

} // namespace

int main() {
    try {
        if (glfwInit() != GLFW_TRUE) {
            std::cerr << "GLFW : GLFW Init Error" << std::endl;
            return 1;
        }
        // The hints copy the desktop's colour depths and refresh rate. Without a monitor or mode
        // they are skipped and GLFW's defaults apply. Hints count only for windows created after
        // them.
        if (GLFWmonitor* monitor = glfwGetPrimaryMonitor(); monitor != nullptr) {
            if (const GLFWvidmode* mode = glfwGetVideoMode(monitor); mode != nullptr) {
                glfwWindowHint(GLFW_RED_BITS, mode->redBits);
                glfwWindowHint(GLFW_GREEN_BITS, mode->greenBits);
                glfwWindowHint(GLFW_BLUE_BITS, mode->blueBits);
                glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
            }
        }
        glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
        glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
        glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
        GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, "Scene", nullptr, nullptr);
        if (window == nullptr) {
            std::cerr << "GLFW : Window Init Error" << std::endl;
            return 1;
        }
        // GLEW looks up its entry points through the current context, so this must come before
        // glewInit and every GL call below.
        glfwMakeContextCurrent(window);
        // Interval 0 makes buffer swaps not wait for the vertical retrace, so the loop isn't paced
        // by the display.
        glfwSwapInterval(0);
        std::cout << "GLFW Inited" << std::endl;

        if (glewInit() != GLEW_OK) {
            std::cerr << "Failed to initialize GLAD" << std::endl;
            return 1;
        }
        std::cout << "Glew Inited" << std::endl;

        glViewport(0, 0, windowWidth, windowHeight);
        // An error here is printed but doesn't stop the program.
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
            std::cerr << "GL error " << error << " after the viewport" << std::endl;
        std::cout << "Viewport" << std::endl;

        // clang-format off
        const std::vector<float> verticesA = {
            -1.0f, -1.0f, 0.0f, c1r, c1g, c1b,
             1.0f, -1.0f, 0.0f, c1r, c1g, c1b,
             1.0f,  0.0f, 0.0f, c2r, c2g, c2b,
             1.0f,  0.0f, 0.0f, c2r, c2g, c2b,
            -1.0f,  0.0f, 0.0f, c2r, c2g, c2b,
            -1.0f, -1.0f, 0.0f, c1r, c1g, c1b,
            -1.0f, -0.0f, 0.0f, c2r, c2g, c2b,
             1.0f, -0.0f, 0.0f, c2r, c2g, c2b,
             1.0f,  1.0f, 0.0f, c3r, c3g, c3b,
             1.0f,  1.0f, 0.0f, c3r, c3g, c3b,
            -1.0f,  1.0f, 0.0f, c3r, c3g, c3b,
            -1.0f,  0.0f, 0.0f, c2r, c2g, c2b,
        };
        const std::vector<float> verticesB = {
            -0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f,
             0.5f, -0.5f, 0.0f, 0.0f, 1.0f, 0.0f,
             0.0f,  0.5f, 0.0f, 0.0f, 0.0f, 1.0f,
        };
        // Two triangles sharing a diagonal, with u = (x + 1) / 2 and v = (y + 1) / 2: the corner
        // (1, -1) gets (1, 0).
        const std::vector<float> verticesC = {
            -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
             1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
             1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
            -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
             1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
            -1.0f,  1.0f, 0.0f, 0.0f, 1.0f,
        };
        // clang-format on
        const Mesh meshA = makeMesh({3, 3}, 128, verticesA);
        std::cout << "VBO" << std::endl;
        const Mesh meshB = makeMesh({3, 3}, 128, verticesB);
        const Mesh meshC = makeMesh({3, 2}, 64, verticesC);
        // Five floats make a vertex, so 30 floats give 6 vertices. The divisor must follow the {3,
        // 2} layout given to makeMesh.
        const auto quadVertices = static_cast<GLsizei>(verticesC.size() / 5);
        std::cout << "VBO - FBO" << std::endl;

        // stb_image keeps this as a setting for later loads, so it must precede stbi_load. Files
        // store the top row first while GL puts the first row at v = 0; flipped, the picture
        // stands upright.
        stbi_set_flip_vertically_on_load(1);
        int width = 0;
        int height = 0;
        int channels = 0;
        // The final 0 asks for the file's own channel count, which then selects the texture format
        // below.
        stbi_uc* pixels =
            stbi_load("assets/textures/Brass_Warden_Armored.png", &width, &height, &channels, 0);
        if (pixels == nullptr)
            throw std::runtime_error("File is NULL : \"assets/textures/Brass_Warden_Armored.png\"");
        GLuint texture = 0;
        glGenTextures(1, &texture);
        texture = storeTexture(texture, width, height, pixels, channels == 4 ? GL_RGBA : GL_RGB);
        // The upload has copied the pixels by now, so the client copy can go.
        stbi_image_free(pixels);

        // The only draw call runs with framebuffer 0 bound, so neither target is drawn into; they
        // are created and destroyed.
        const Target target1 = makeTarget();
        const Target target2 = makeTarget();

        const GLuint basicProgram = glCreateProgram();
        // No uniform of this program is set later, so the returned location is dropped.
        link(basicProgram, "assets/shaders/Basic.vert", "assets/shaders/Basic.frag", "");
        std::cout << "Shader - FBO" << std::endl;

        const GLuint textureProgram = glCreateProgram();
        const GLint samplers = link(textureProgram, "assets/shaders/Texture.vert",
                                    "assets/shaders/Texture.frag", "uSamp");
        // A linker may drop a uniform that doesn't affect the output, so a declared uSamp can
        // still be missing here.
        if (samplers == -1)
            throw std::runtime_error("No active uniform uSamp");
        std::cout << "Shader" << std::endl;

        // One texture unit per array element: uSamp[0] reads unit 0 and uSamp[1] unit 1.
        const GLint units[] = {0, 1};
        glClearColor(0, 0, 0, 0);
        std::cout << "Render Loop Begin !" << std::endl;
        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glfwPollEvents();

            // makeTarget leaves its framebuffer bound, so the window's own has to be selected
            // before drawing.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glBindVertexArray(meshC.vertexArray);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            glUseProgram(textureProgram);
            // glUniform1iv writes to the program in use, so it must follow glUseProgram.
            glUniform1iv(samplers, 2, units);
            glDrawArrays(GL_TRIANGLES, 0, quadVertices);

            glfwSwapBuffers(window);
        }
        std::cout << "Render Loop End !" << std::endl;

        // Objects go in reverse order of creation, while the window's context is still current, as
        // each delete call needs it.
        glDeleteProgram(textureProgram);
        glDeleteProgram(basicProgram);
        deleteTarget(target2);
        deleteTarget(target1);
        glDeleteTextures(1, &texture);
        deleteMesh(meshC);
        deleteMesh(meshB);
        deleteMesh(meshA);
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return 1;
    }
}
