#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tovra/Source.hpp>

namespace tovra {

/// A GL shader program: links attached `Source` stages and sets uniforms by name.
///
/// The program owns its GL program name and records the stages attached so far as a bit set;
/// it keeps no reference to the sources, which may be destroyed once it is linked. A
/// successful `link` fills a table from each active uniform's name (cut before its first
/// "[") to its location; `setUniform` looks names up there.
///
///     Program program;
///     program << vertex;
///     program << fragment;
///     program.link();
///     program.use();
///     program.setUniform("uSamp", 0);
class Program {
public:
    /// Creates the GL program name.
    Program();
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

    /// Links the attached stages and enters every active uniform in the table.
    ///
    /// Throws `error::shader_error` "Unknow : \nMissing Vertex Source attached to Program"
    /// (or "... Fragment ...") before any GL call when a stage is missing, and "Unknow : \n"
    /// followed by GL's link log (at most 511 characters) when GL fails to link; its `log()`
    /// is the whole log and its `diagnostics()` end with one NOTE per attached stage, naming
    /// the stage and its file. Names are
    /// read into 64 bytes, so a longer one is entered under its first 63 characters. Entries
    /// of earlier links are kept.
    void link();

    /// Makes the program current with `glUseProgram` when it is ready; otherwise nothing.
    virtual void use() const;

    /// Deletes the GL program and starts again with a new, empty one: no stage attached, not
    /// ready. The uniform table and the label are kept.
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
    /// new file times are kept, so a broken file throws once, not at every call.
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

protected:
    /// The GL program name, for derived programs that extend `use`.
    GLuint id = 0;

private:
    /// The location entered for `name`; throws `std::out_of_range` when there is none.
    [[nodiscard]] GLint location(const std::string& name) const;

    /// A stage as attached: what `reload` builds again.
    struct Attached {
        std::filesystem::path file;
        Source::Categorie categorie;
        std::filesystem::file_time_type time;
    };

    bool ready = false;
    std::uint8_t stages = 0;
    std::unordered_map<std::string, GLuint> uniforms;
    std::vector<Attached> attached;
    std::string labelText;
};

} // namespace tovra
