#pragma once

#include <GL/glew.h>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tovra/OwnerContext.hpp>
#include <tovra/Source.hpp>
#include <tovra/UniformValue.hpp>

namespace tovra {

/// A GL shader program: links attached `Source` stages (a vertex and a fragment stage, or a
/// compute stage alone) and sets uniforms by name.
///
/// The program owns its GL program name and records the stages attached so far as a bit set;
/// it keeps no reference to the sources, which may be destroyed once it is linked. A
/// successful `link` fills a table from each active uniform's name to its location and GL
/// type; `setUniform` looks names up there. A uniform is entered under its full name as GL
/// reports it (`lights[0].position`, `uSamp[0]`), an array also under its bare name (`uSamp`)
/// and a member array of a struct element under its name without "[0]"
/// (`lights[0].falloff`), as GL takes them. A struct array's bare name (`lights`) is no
/// uniform GL sets and is refused. Each element `name[i]` of an array of n > 1 elements is
/// found too: it is asked of GL (`glGetUniformLocation`) the first time it is set, then kept.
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
    /// Creates the GL program name; std::runtime_error when GL gives 0 (no current context).
    Program();
    /// Compiles `vertex` and `fragment` as those stages, attaches them and links; the shader
    /// objects are deleted before it returns. Throws what `Source::load` and `link` throw,
    /// with every GL name it made deleted (docs/errors.md).
    Program(const std::filesystem::path& vertex, const std::filesystem::path& fragment);
    /// The same with a geometry stage between the two.
    Program(const std::filesystem::path& vertex, const std::filesystem::path& fragment,
            const std::filesystem::path& geometry);
    /// Compiles `compute` as a compute stage and links it alone, for `dispatch`. Throws
    /// std::runtime_error "Compute needs OpenGL 4.3 or GL_ARB_compute_shader; this context
    /// is OpenGL <version>." before any GL object on a context without compute, then what
    /// `Source::load` and `link` throw (file and line diagnostics, includes too).
    explicit Program(const std::filesystem::path& compute);
    /// Deletes the program; GL keeps it alive while it is still current.
    virtual ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    /// Takes the other's GL program, stages, table and label; the other then holds 0: not
    /// ready (`use` binds nothing), nothing attached, and its destructor deletes nothing.
    Program(Program&& other) noexcept;
    /// Deletes this program (GL keeps it while current), then takes the other's as the move
    /// constructor does.
    Program& operator=(Program&& other) noexcept;

    /// The GL program name; 0 for a moved-from program.
    [[nodiscard]] GLuint identifier() const { return id; }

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

    /// Attaches the source's shader and records its stage, with the stamps of the files its
    /// text was read from (`Source::files`, no query) for `reload`; a source that holds no
    /// shader is silently ignored.
    void attach(const Source& source);
    /// The same as `attach`.
    void operator<<(const Source& source);
    /// Detaches the source's shader and clears its stage bit (spelled "dettach" in this
    /// library). The program then counts as ready for `use` exactly when a vertex and a
    /// fragment stage remain (or a compute stage alone), whether or not it has been linked.
    void dettach(const Source& source);

    /// Links the attached stages and enters every active uniform in the table, under the
    /// names the class describes: one `glGetActiveUniform` and one `glGetUniformLocation` per
    /// active uniform (a second pass for names of 63 characters or more). A uniform GL gives
    /// no location (a uniform-block member) is not entered; entries of earlier links are kept.
    /// Throws `error::shader_error` for a missing vertex or fragment stage (before any GL
    /// call; a compute stage may stand alone) and with GL's log for a failed link, its
    /// diagnostics naming each stage's file; the table is then left as it was.
    void link();

    /// Uses the program (glUseProgram, left current) and dispatches x × y × z work groups
    /// (glDispatchCompute): two GL calls, no query. A count of 0 dispatches nothing and makes
    /// no GL call. Throws std::logic_error for a program without a linked compute stage and
    /// std::invalid_argument for a count past GL_MAX_COMPUTE_WORK_GROUP_COUNT (read at link),
    /// naming the axis and the limit, before any GL call. What the shaders write is seen by
    /// later GL commands after the barrier memoryBarrier.hpp names.
    void dispatch(GLuint x, GLuint y = 1, GLuint z = 1) const;
    /// Dispatches the command {x, y, z} (3 GLuint) at byte `offset` of the GL buffer
    /// `buffer`, bound at GL_DISPATCH_INDIRECT_BUFFER (left bound): glDispatchComputeIndirect,
    /// after one size query. Throws std::logic_error as `dispatch`, std::invalid_argument for
    /// an offset that is negative, not a multiple of 4 or leaves no whole command (naming
    /// both). Zero counts dispatch nothing; counts past the limit are GL's to refuse.
    void dispatchIndirect(GLuint buffer, GLintptr offset = 0) const;
    /// The same from an owner of a buffer (a `StorageBuffer`, `DrawCommands`, ...).
    template <typename Commands>
    requires requires(const Commands& commands) {
        { commands.identifier() } -> std::convertible_to<GLuint>;
    }
    void dispatchIndirect(const Commands& commands, GLintptr offset = 0) const {
        dispatchIndirect(commands.identifier(), offset);
    }
    /// The linked compute stage's `local_size` (GL_COMPUTE_WORK_GROUP_SIZE); throws
    /// std::logic_error as `dispatch`.
    [[nodiscard]] std::array<GLint, 3> workGroupSize() const;

    /// Makes the linked program's shader storage block `block` use storage buffer binding
    /// point `binding` (glGetProgramResourceIndex, glShaderStorageBlockBinding), as
    /// `bindUniformBlock` does for uniform blocks, with the same refusals: std::logic_error
    /// when not linked, std::out_of_range for no such block or a point at or past
    /// GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS (naming it); then nothing is changed.
    void bindStorageBlock(std::string_view block, GLuint binding) const;

    /// Makes the program current with `glUseProgram` when it is ready; otherwise nothing.
    virtual void use() const;

    /// Deletes the GL program and starts again with a new, empty one: no stage attached, not
    /// ready. The uniform table and the label are kept. The new program is created first;
    /// when GL gives 0 it throws as the constructor does and the program stays as it was.
    void kill();

    /// Rebuilds the program from the files of its attached stages when one of them changed
    /// on disk since it was attached or last reloaded; meant to be called once per frame.
    /// Watches every file the stages were read from, includes too: when nothing changed it
    /// costs, per file, a time and a size query and one read to hash the content (a rewrite
    /// that keeps the time and size is seen), allocates nothing, and returns false.
    /// Otherwise it loads every stage again (includes too) into a new GL program and links
    /// it; on success the new program replaces the old one (deleted; made current in its
    /// place if it was current) with a table filled anew, and it returns true. On failure it
    /// throws the stage's or the link's error with the old program, its table and bindings
    /// as they were; the new file times are kept, so a broken file throws once. While a
    /// stage's file is missing (an editor replacing it) it returns false.
    bool reload();

    /// Names the program for debuggers and debug messages with `glObjectLabel` (cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); the programs of `kill` and `reload` get it too.
    /// An empty text removes it. A program never labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

    /// Sets the uniform `name` of the program currently in use (call `use` first) with the one
    /// GL call `UniformValue<Value>` gives for the value's type: a scalar, a glm vector or
    /// float matrix, or a `std::vector` of them for an array (as many consecutive elements as
    /// it holds, from the one named). A type with no entry there does not compile. Costs one
    /// lookup in the uniform table.
    ///
    /// `link` learnt each uniform's GLSL type: a value of another type is converted where GL
    /// allows a numeric conversion (a `double` or `int` for a `float` uniform is set with
    /// glUniform1f; an `int` or `unsigned` for a sampler; anything for a `bool`; vectors
    /// likewise, component by component), at the cost of a copy. Throws, before any GL call,
    /// std::invalid_argument for a value GL takes no conversion from (another number of
    /// components, a float for an integer) and for a struct's name (naming the members GL
    /// sets), and std::out_of_range for an absent name, saying why (docs/errors.md).
    template <Settable Value>
    void setUniform(const std::string& name, const Value& value) const {
        setAt(slot(name), name, value);
    }

    /// The same for a name written as a string literal, or held in an array of `char` (the
    /// name ends at its first zero): no `std::string` is built and the location of each
    /// recently used literal is remembered, so that a repeated call costs a few comparisons
    /// before the GL call (a literal's length is known when compiling; a buffer's is found).
    template <std::size_t N, Settable Value>
    void setUniform(const char (&name)[N], const Value& value) const {
        setAt(literalSlot(name), std::string_view(name, lengthOf(name)), value);
    }

    /// `setUniform` for a name a shader variant may drop: sets it and answers true when the
    /// program has it, answers false (no GL call, nothing thrown) when it has not, whether
    /// declared and removed by the compiler or unknown. A value of a type GL does not take
    /// and a struct's name still throw as `setUniform` does.
    template <Settable Value>
    bool setUniformIfActive(const std::string& name, const Value& value) const {
        const std::optional<Slot> found = find(name);
        if (!found) {
            refuseStruct(name);
            return false;
        }
        setAt(*found, name, value);
        return true;
    }
    /// The same for a name written as a literal: its answer is remembered as `setUniform`'s
    /// location is, the absence too, so that a repeated call for a dropped name costs a few
    /// comparisons and no GL call.
    template <std::size_t N, Settable Value>
    bool setUniformIfActive(const char (&name)[N], const Value& value) const {
        const std::size_t length = lengthOf(name);
        const Recent& entry = recent[slotOf(name)];
        const Slot at = entry.text == name && entry.key.size() == length &&
                                std::memcmp(entry.key.data(), name, length) == 0
                            ? entry.found
                            : rememberAny(name, length);
        if (at.type == UniformValue<Value>::glsl) [[likely]] {
            UniformValue<Value>::set(at.location, value);
            return true;
        }
        if (at.type == absentType)
            return false;
        setOther(at, std::string_view(name, length), value);
        return true;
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
    struct ForCompute {};
    /// A program name made after checking that the context has compute.
    explicit Program(ForCompute /*unused*/);
    /// Throws std::logic_error, naming `operation`, unless a compute stage is linked.
    void requireCompute(const char* operation) const;
    /// Empties what a moved-from program kept, so that it holds nothing of the other's.
    void forget() noexcept;
    /// A uniform's location and GL type (0 where unknown).
    struct Slot {
        GLint location = -1;
        GLenum type = 0;
    };
    /// The entry for `name`, an array element looked up and entered on first use; nothing
    /// when there is none.
    [[nodiscard]] std::optional<Slot> find(const std::string& name) const;
    /// `find`, throwing what `setUniform` throws for a name it does not find.
    [[nodiscard]] Slot slot(const std::string& name) const;
    /// Throws std::invalid_argument when `name` is a struct's (an entry's name goes on with
    /// "." or "[" after it).
    void refuseStruct(const std::string& name) const;
    /// What `slot` says of a name it does not find.
    [[nodiscard]] std::string absence(const std::string& name) const;

    /// The one GL call when the value's type is the uniform's, else a conversion.
    template <typename Value>
    void setAt(Slot at, std::string_view name, const Value& value) const {
        if (at.type == UniformValue<Value>::glsl) [[likely]]
            UniformValue<Value>::set(at.location, value);
        else
            setOther(at, name, value);
    }
    template <typename Value>
    void setOther(Slot at, std::string_view name, const Value& value) const {
        using Table = UniformValue<Value>;
        if (at.type == absentType) // a literal remembered as absent: throw as for any
            static_cast<void>(slot(std::string(name)));
        if (at.type == 0 || takesAsIs(at.type, Table::glsl)) {
            Table::set(at.location, value);
        } else if constexpr (requires { Table::flat(value); }) {
            const auto parts = Table::flat(value);
            convert(at, name, Table::glsl, static_cast<GLsizei>(value.size()), parts.data());
        } else {
            const auto parts = detail::componentsOf(value);
            convert(at, name, Table::glsl, 1, parts.data());
        }
    }
    /// Whether a uniform of GL type `uniform` takes the call for `given` as it is.
    [[nodiscard]] static bool takesAsIs(GLenum uniform, GLenum given);
    /// Sets `count` values of GL type `given` converted to the uniform's type, or throws.
    void convert(Slot at, std::string_view name, GLenum given, GLsizei count,
                 const void* components) const;

    /// A literal's slot as remembered in `recent`, or else looked up and remembered.
    template <std::size_t N>
    [[nodiscard]] Slot literalSlot(const char (&name)[N]) const {
        const std::size_t length = lengthOf(name);
        const Recent& entry = recent[slotOf(name)];
        // The same address may hold other characters by now (a buffer written again): the
        // characters are compared too.
        if (entry.text == name && entry.key.size() == length &&
            std::memcmp(entry.key.data(), name, length) == 0)
            return entry.found;
        return remember(name, length);
    }
    /// Where the name in `name` ends: its first zero (N − 1 for a literal, folded by the
    /// compiler), or N when it has none.
    template <std::size_t N>
    [[nodiscard]] static std::size_t lengthOf(const char (&name)[N]) noexcept {
        const char* zero = std::char_traits<char>::find(name, N, '\0');
        return zero == nullptr ? N : static_cast<std::size_t>(zero - name);
    }
    [[nodiscard]] static std::size_t slotOf(const char* name) {
        return (reinterpret_cast<std::uintptr_t>(name) >> 3) & (recentSlots - 1);
    }
    /// Looks the first `length` characters of `name` up, throwing as `location` does, and
    /// remembers the entry in its slot of `recent`.
    [[nodiscard]] Slot remember(const char* name, std::size_t length) const;
    /// `remember` that remembers an absent name too, as `absentType` (a struct's name still
    /// throws).
    [[nodiscard]] Slot rememberAny(const char* name, std::size_t length) const;
    /// The type of a remembered absence: no GL type has this value.
    static constexpr GLenum absentType = 0xFFFFFFFFU;

    /// Records `full` ("name[0]") as an array of `size` elements, when it is one, and a
    /// member array of a struct element under its name without "[0]" at `location` (not for
    /// -1).
    void enterArray(std::string_view full, GLint size, GLint location);
    /// Enters the uniforms whose names filled link's 64-byte buffer under their whole names.
    void enterLongNames(GLint active);
    /// A stage as attached: what `reload` builds again.
    struct Attached {
        std::filesystem::path file;
        Source::Categorie categorie;
        std::vector<Source::File> files; // the stage's own and its includes, as last seen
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
    /// The GL type of each location entered, as the latest link that had it reported it.
    mutable std::unordered_map<GLint, GLenum> types;

    /// A literal's address, a copy of its characters (the literal's address may hold others
    /// by then) and the location.
    struct Recent {
        const char* text = nullptr;
        std::string key;
        Slot found;
    };
    static constexpr std::size_t recentSlots = 32; // a power of 2
    // Copies of table entries: emptied wherever the table changes (`link`, `kill`).
    mutable std::array<Recent, recentSlots> recent{};
    std::vector<Attached> attached;
    std::string labelText;
    /// GL_MAX_COMPUTE_WORK_GROUP_COUNT per axis, read by the link of a compute program.
    std::array<GLuint, 3> groupLimit{};
};

} // namespace tovra
