#pragma once

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tovra/OwnerContext.hpp>
#include <tovra/Source.hpp>

namespace tovra {

/// A GL shader program: links attached `Source` stages and sets uniforms by name.
///
/// The program owns its GL program name and records the stages attached so far as a bit set;
/// it keeps no reference to the sources, which may be destroyed once it is linked. A
/// successful `link` fills a table from each active uniform's name to its location;
/// `setUniform` looks names up there. Every active uniform is entered twice: under its bare
/// name (cut before its first "[", so that an array is found under its bare name), and under
/// its full name as GL reports it (`lights[0].position`, `uSamp[0]`), so that a member of a
/// struct in an array is set by name; an array that is a member of a struct element is also
/// entered under its name without "[0]" (`lights[0].falloff`), as GL takes it. Each element
/// `name[i]` of an array of n > 1 elements is found too: link records the array's element count,
/// and an element past the first is asked of GL (`glGetUniformLocation`) the first time it is set,
/// then kept in the table.
///
///     Program program;
///     program << vertex;
///     program << fragment;
///     program.link();
///     program.use();
///     program.setUniform("uSamp", 0);
///     program.setUniform("lights[1].colour", glm::vec3(1.0f, 0.5f, 0.0f));
///
/// or, from two files in one call: `Program program("scene.vert", "scene.frag");`
class Program {
public:
    /// Creates the GL program name. Throws std::runtime_error "Program got no GL name from
    /// glCreateProgram: no current OpenGL context on this thread?" when GL gives 0.
    Program();
    /// Compiles `vertex` and `fragment` as those stages, attaches them and links; the shader
    /// objects are deleted before it returns (the linked program keeps working). Throws what
    /// `Source::load` throws for either file (`std::runtime_error` "Can't open : <path>" for
    /// a missing file, `error::shader_error` with the file and GL's log for a compile error)
    /// and what `link` throws (`error::shader_error` "Unknow : \n" and the link log); the
    /// program name is deleted then.
    Program(const std::filesystem::path& vertex, const std::filesystem::path& fragment);
    /// The same with a geometry stage between the two.
    Program(const std::filesystem::path& vertex, const std::filesystem::path& fragment,
            const std::filesystem::path& geometry);
    /// Deletes the program; GL keeps it alive while it is still current.
    virtual ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// The stage bit of `stage`: 1 vertex, 2 fragment, 4 geometry, 8 either tessellation
    /// stage, 32 compute, 0 anything else.
    [[nodiscard]] static constexpr std::uint8_t Categorie(Source::Categorie stage) noexcept {
        switch (stage) {
        case Source::VERTEX:
            return 1;
        case Source::FRAGMENT:
            return 2;
        case Source::GEOMETRY:
            return 4;
        case Source::TESS_EVALUATION:
        case Source::TESS_CONTROL:
            return 8;
        case Source::COMPUTE:
            return 32;
        }
        return 0;
    }

    /// Attaches the source's shader and records its stage, with its file and that file's
    /// modification time (one file-time query) for `reload`; a source that holds no shader is
    /// silently ignored.
    void attach(const Source& source);
    /// The same as `attach`.
    void operator<<(const Source& source);
    /// Detaches the source's shader and clears its stage bit (spelled "dettach" in this
    /// library). The program then counts as ready for `use` exactly when a vertex and a
    /// fragment stage remain, whether or not it has been linked.
    void dettach(const Source& source);

    /// Links the attached stages and enters every active uniform in the table, under the
    /// names the class describes, with one `glGetActiveUniform` and one `glGetUniformLocation`
    /// per active uniform (and a second pass over the uniforms for names longer than 62
    /// characters); a name GL gives no location for, such as a member of a uniform block, is
    /// not entered.
    ///
    /// Throws `error::shader_error` "Unknow : \nMissing Vertex Source attached to Program"
    /// (or "... Fragment ...") before any GL call when a stage is missing, and "Unknow : \n"
    /// followed by GL's link log (at most 511 characters) when GL fails to link; its `log()`
    /// is the whole log and its `diagnostics()` end with one NOTE per attached stage, naming
    /// the stage and its file. Names are read into 64 bytes, so a longer one is cut to its
    /// first 63 characters, which GL gives no location: a uniform without a location is not
    /// entered. Entries of earlier links are kept.
    void link();

    /// Makes the program current with `glUseProgram` when it is ready; otherwise nothing.
    virtual void use() const;

    /// Deletes the GL program and starts again with a new, empty one: no stage attached, not
    /// ready. The uniform table and the label are kept. The new program is created first;
    /// when GL gives 0 it throws as the constructor does and the program stays as it was.
    void kill();

    /// Rebuilds the program from the files of its attached stages when one of them changed
    /// on disk since it was attached or last reloaded; meant to be called once per frame.
    ///
    /// Costs one file-time query per stage when nothing changed, and then returns false.
    /// Otherwise it loads every stage again (includes too) into a new GL program and links
    /// it; on success the new program replaces the old one (which is deleted; if it was
    /// current, the new one is made current), the uniform table is filled anew from it and
    /// true is returned. On failure it throws the failing stage's `error::shader_error` or
    /// the link's, and the old program, its table and the bindings stay as they were; the
    /// new file times are kept, so a broken file throws once, not at every call. While a stage's
    /// file is missing (an editor that saves by replacing the file leaves such a moment) it
    /// returns false and takes no time, so the change is seen once the file is back. When GL
    /// gives no name for the new program it throws as the constructor does, with nothing
    /// changed.
    bool reload();

    /// Names the program for debuggers and debug messages with `glObjectLabel` (cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); the programs of `kill` and `reload` get it too.
    /// An empty text removes it. A program never labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

    // Each setter looks `name` up in the uniform table, then makes one GL uniform call on the
    // program currently in use (call `use` first). An absent name throws the table's
    // `std::out_of_range` and makes no GL call.

    void setUniform(const std::string& name, int value) const;
    void setUniform(const std::string& name, unsigned value) const;
    void setUniform(const std::string& name, float value) const;
    void setUniform(const std::string& name, double value) const;
    /// Sets an `int` uniform to the character's value, sign-extended.
    void setUniform(const std::string& name, char value) const;
    void setUniform(const std::string& name, const glm::mat4& value) const;
    void setUniform(const std::string& name, const glm::vec2& value) const;
    void setUniform(const std::string& name, const glm::vec3& value) const;
    void setUniform(const std::string& name, const glm::uvec3& value) const;
    void setUniform(const std::string& name, const glm::ivec3& value) const;
    void setUniform(const std::string& name, const glm::vec4& value) const;
    /// The array setters set as many consecutive elements as `values` holds, in one call.
    void setUniform(const std::string& name, const std::vector<int>& values) const;
    void setUniform(const std::string& name, const std::vector<float>& values) const;
    void setUniform(const std::string& name, const std::vector<glm::vec2>& values) const;
    void setUniform(const std::string& name, const std::vector<glm::vec4>& values) const;
    void setUniform(const std::string& name, const std::vector<glm::mat4>& values) const;

    /// The setters above for a name written as a string literal (any array of `char` holding
    /// exactly the name and its zero): the same lookup, the same GL call, the same
    /// `std::out_of_range` for an absent name, but no `std::string` is built and the location
    /// of each recently used literal is remembered, so that a repeated call costs a few
    /// comparisons before the GL call. A value the setters above do not take does not compile.
    template <std::size_t N, typename Value>
    void setUniform(const char (&name)[N], const Value& value) const {
        setAt(literalLocation(name), value);
    }

    /// Whether the table holds `name`, i.e. whether `setUniform(name, ...)` finds it: true for
    /// the names above of every uniform the last links found active, false for a uniform the
    /// compiler removed and for a misspelt one. No GL call.
    [[nodiscard]] bool hasUniform(const std::string& name) const;
    /// Every name in the table, sorted; builds a new vector each call. No GL call.
    [[nodiscard]] std::vector<std::string> uniformNames() const;

    /// Makes the linked program's uniform block `block` read from uniform buffer binding point
    /// `binding` (glGetUniformBlockIndex, glUniformBlockBinding); programs whose blocks share
    /// a point share the buffer attached there (see `UniformBuffer`). The binding lasts until
    /// the next link; `reload` makes a new program, so bind again after it returns true. Costs
    /// three GL queries and one GL call. Throws std::logic_error when the program is not linked and
    /// std::out_of_range when it has no active block of that name or `binding` is at or past
    /// GL_MAX_UNIFORM_BUFFER_BINDINGS; then nothing is changed.
    void bindUniformBlock(const std::string& block, GLuint binding) const;

protected:
    /// The GL program name, for derived programs that extend `use`.
    GLuint id = 0;
    OwnerContext madeIn; // where the name is deleted

private:
    /// The entry for `name`, an array element looked up and entered on first use; throws
    /// `std::out_of_range` when there is none.
    [[nodiscard]] const std::pair<const std::string, GLuint>& entry(const std::string& name) const;
    /// The location entered for `name`, as `entry`.
    [[nodiscard]] GLint location(const std::string& name) const;

    /// A literal's location as remembered in `recent`, or else looked up and remembered.
    template <std::size_t N>
    [[nodiscard]] GLint literalLocation(const char (&name)[N]) const {
        const Recent& slot = recent[slotOf(name)];
        // The same address may hold other characters by now (a buffer written again): the
        // characters are compared too, at a length known here.
        if (slot.text == name && slot.length == N - 1 && std::memcmp(slot.key, name, N - 1) == 0)
            return slot.location;
        return remember(name, N - 1);
    }
    [[nodiscard]] static std::size_t slotOf(const char* name) {
        return (reinterpret_cast<std::uintptr_t>(name) >> 3) & (recentSlots - 1);
    }
    /// Looks the first `length` characters of `name` up, throwing as `location` does, and
    /// remembers the entry in its slot of `recent`.
    [[nodiscard]] GLint remember(const char* name, std::size_t length) const;

    // One GL uniform call at `where`, as the setter of the same value type makes it. Defined
    // inline below, unlike the setters above: with a literal's location remembered, a setter
    // then costs what the raw GL call written at the caller costs.
    static void setAt(GLint where, int value);
    static void setAt(GLint where, unsigned value);
    static void setAt(GLint where, float value);
    static void setAt(GLint where, double value);
    static void setAt(GLint where, char value);
    static void setAt(GLint where, const glm::mat4& value);
    static void setAt(GLint where, const glm::vec2& value);
    static void setAt(GLint where, const glm::vec3& value);
    static void setAt(GLint where, const glm::uvec3& value);
    static void setAt(GLint where, const glm::ivec3& value);
    static void setAt(GLint where, const glm::vec4& value);
    static void setAt(GLint where, const std::vector<int>& values);
    static void setAt(GLint where, const std::vector<float>& values);
    static void setAt(GLint where, const std::vector<glm::vec2>& values);
    static void setAt(GLint where, const std::vector<glm::vec4>& values);
    static void setAt(GLint where, const std::vector<glm::mat4>& values);
    /// Records `full` ("name[0]") as an array of `size` elements, when it is one, and a
    /// member array of a struct element under its name without "[0]" at `location` (not for
    /// -1).
    void enterArray(std::string_view full, GLint size, GLint location);
    /// Enters the uniforms whose names filled link's 64-byte buffer under their whole names.
    void enterLongNames(GLint active);
    /// The position of the "[" and the index of an element name "base[i]".
    [[nodiscard]] static std::optional<std::pair<std::size_t, GLint>>
    elementOf(const std::string& name);
    /// A stage as attached: what `reload` builds again.
    struct Attached {
        std::filesystem::path file;
        Source::Categorie categorie;
        std::filesystem::file_time_type time;
        std::filesystem::file_time_type seen; // reload's latest query, taken once all answer
    };

    bool ready = false;
    std::uint8_t stages = 0;
    std::unordered_map<std::string, GLuint> uniforms;
    /// The arrays of more than one element the last link found, by name without "[0]", with
    /// their element counts.
    std::unordered_map<std::string, GLint> arrays;
    /// The elements past the first of those arrays that have been set, with their locations:
    /// entered when first used, by a const setter; emptied by every link.
    mutable std::unordered_map<std::string, GLuint> elements;

    /// A literal's address, the characters of its entry's key (table nodes stay put, and so
    /// do their keys' characters), their count and the location.
    struct Recent {
        const char* text = nullptr;
        const char* key = nullptr;
        std::size_t length = 0;
        GLint location = -1;
    };
    static constexpr std::size_t recentSlots = 32; // a power of 2
    // Copies of table entries: emptied wherever the table changes (`link`).
    mutable std::array<Recent, recentSlots> recent{};
    std::vector<Attached> attached;
    std::string labelText;
};

inline void Program::setAt(GLint where, int value) {
    glUniform1i(where, value);
}

inline void Program::setAt(GLint where, unsigned value) {
    glUniform1ui(where, value);
}

inline void Program::setAt(GLint where, float value) {
    glUniform1f(where, value);
}

inline void Program::setAt(GLint where, double value) {
    glUniform1d(where, value);
}

inline void Program::setAt(GLint where, char value) {
    glUniform1i(where, static_cast<int>(value));
}

inline void Program::setAt(GLint where, const glm::mat4& value) {
    glUniformMatrix4fv(where, 1, GL_FALSE, glm::value_ptr(value));
}

inline void Program::setAt(GLint where, const glm::vec2& value) {
    glUniform2f(where, value.x, value.y);
}

inline void Program::setAt(GLint where, const glm::vec3& value) {
    glUniform3f(where, value.x, value.y, value.z);
}

inline void Program::setAt(GLint where, const glm::uvec3& value) {
    glUniform3ui(where, value.x, value.y, value.z);
}

inline void Program::setAt(GLint where, const glm::ivec3& value) {
    glUniform3i(where, value.x, value.y, value.z);
}

inline void Program::setAt(GLint where, const glm::vec4& value) {
    glUniform4f(where, value.x, value.y, value.z, value.w);
}

inline void Program::setAt(GLint where, const std::vector<int>& values) {
    glUniform1iv(where, static_cast<GLsizei>(values.size()), values.data());
}

inline void Program::setAt(GLint where, const std::vector<float>& values) {
    glUniform1fv(where, static_cast<GLsizei>(values.size()), values.data());
}

inline void Program::setAt(GLint where, const std::vector<glm::vec2>& values) {
    glUniform2fv(where, static_cast<GLsizei>(values.size()),
                 values.empty() ? nullptr : glm::value_ptr(values.front()));
}

inline void Program::setAt(GLint where, const std::vector<glm::vec4>& values) {
    glUniform4fv(where, static_cast<GLsizei>(values.size()),
                 values.empty() ? nullptr : glm::value_ptr(values.front()));
}

inline void Program::setAt(GLint where, const std::vector<glm::mat4>& values) {
    glUniformMatrix4fv(where, static_cast<GLsizei>(values.size()), GL_FALSE,
                       values.empty() ? nullptr : glm::value_ptr(values.front()));
}

} // namespace tovra
