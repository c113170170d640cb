#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <tovra/Buffer.hpp>
#include <tovra/EditMode.hpp>
#include <tovra/OwnerContext.hpp>
#include <tovra/Program.hpp>
#include <tovra/UniformValue.hpp>

namespace tovra {

/// A GL buffer at GL_UNIFORM_BUFFER that backs a uniform block, attached to one uniform
/// buffer binding point: every program whose block is bound to that point (see
/// `Program::bindUniformBlock`) reads its uniforms from this store, so several programs share
/// one camera by sharing one buffer. The caller writes the block's bytes in the layout the
/// shader declares (`std140` is the one whose offsets do not depend on the driver).
///
/// The store has a fixed size; writes go through glBufferSubData, which costs one copy of the
/// bytes written. Movable (a moved-from buffer holds name 0 and its destructor does nothing),
/// not copyable.
///
///     UniformBuffer camera(0, 2 * sizeof(glm::mat4), EditMode::DYNAMIC);
///     program.bindUniformBlock("Camera", camera.binding());
///     camera.write(0, projection);
///     camera.write(sizeof(glm::mat4), view);
///
/// or, laid out as GL laid the block out, members set by name at GL's offsets:
///
///     UniformBuffer lights(program, "Lights", 1, EditMode::DYNAMIC);
///     lights.set("lights[2].colour", glm::vec3(1.0f, 0.5f, 0.0f));
class UniformBuffer : public Buffer {
public:
    /// Creates a store of `bytes` uninitialised bytes with `mode` as its usage and attaches
    /// the whole of it to `binding` (glBindBufferBase), which leaves it bound at
    /// GL_UNIFORM_BUFFER too. Throws std::out_of_range when `binding` is at or past
    /// GL_MAX_UNIFORM_BUFFER_BINDINGS, before any GL object is made, and std::runtime_error
    /// when GL gives no name or cannot allocate the store (its GL error stays pending); then
    /// nothing is left behind.
    UniformBuffer(GLuint binding, std::size_t bytes, EditMode mode);
    /// A store sized and laid out as the linked `program`'s uniform block `block`
    /// (GL_UNIFORM_BLOCK_DATA_SIZE; each member's offset, array and matrix stride through
    /// glGetActiveUniformsiv), attached to `binding` as above, with the program's block bound
    /// to that point (`Program::bindUniformBlock`). Costs a few GL queries per member. Throws
    /// what `bindUniformBlock` throws (a program not linked, no such block, a point past the
    /// limit) before any GL object is made, and what the other constructor throws.
    UniformBuffer(const Program& program, std::string_view block, GLuint binding, EditMode mode);
    /// Unbinds the buffer where it is bound at GL_UNIFORM_BUFFER, then deletes the name (which
    /// also detaches it from its binding point).
    virtual ~UniformBuffer();

    UniformBuffer(const UniformBuffer&) = delete;
    UniformBuffer& operator=(const UniformBuffer&) = delete;
    UniformBuffer(UniformBuffer&& other) noexcept;
    /// Deletes this buffer's name (unbinding it first where it is bound at
    /// GL_UNIFORM_BUFFER) and takes the other's name, binding point and size; the other then
    /// holds name 0.
    UniformBuffer& operator=(UniformBuffer&& other) noexcept;

    /// glBindBuffer(GL_UNIFORM_BUFFER, identifier()); nothing for a moved-from buffer.
    void bind() const override;
    /// Binds uniform buffer 0 if GL_UNIFORM_BUFFER_BINDING names this one; otherwise nothing.
    void unbind() const override;
    [[nodiscard]] GLuint identifier() const override { return id; }

    /// The binding point the store is attached to.
    [[nodiscard]] GLuint binding() const { return point; }
    /// The store's size in bytes.
    [[nodiscard]] std::size_t size() const { return bytes; }

    /// Names the buffer for debuggers, traces and debug messages (glObjectLabel, cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); an empty text removes the label. A buffer never
    /// labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

    /// Attaches the whole store to the binding point again (glBindBufferBase), after other
    /// code attached something else there.
    void attach() const;

    /// Writes `count` bytes from `data` at byte `offset` of the store with glBufferSubData,
    /// after `bind()`. Throws std::out_of_range when the range reaches past `size()`, before
    /// any GL call.
    void write(std::size_t offset, const void* data, std::size_t count);
    /// Writes the bytes of `value` (a matrix, a vector, a struct laid out as the block is).
    /// For a buffer laid out from a block, a value whose size is not the block's is refused
    /// (std::invalid_argument naming both sizes and the block), before any GL call: a struct
    /// laid out by hand often misses the block's padding.
    template <typename T>
    requires std::is_trivially_copyable_v<T>
    void write(std::size_t offset, const T& value) {
        checkWhole(sizeof(T));
        write(offset, &value, sizeof(T));
    }

    /// Writes the block member `name` ("view", "lights[2].colour", an array's "weights" or
    /// "weights[1]" from there on with a `std::vector`) at the offsets GL gave it, with its
    /// padding left out: one glBufferSubData where the member's bytes are contiguous, one per
    /// column or element otherwise. Only for a buffer laid out from a block; the value's type
    /// must be the member's GLSL type (`UniformValue`). Throws, before any GL call,
    /// std::logic_error for a buffer made by size, std::out_of_range for a name the block
    /// lacks (naming the block) or more elements than the array holds, std::invalid_argument
    /// for a type that is not the member's (naming both).
    template <Settable Value>
    void set(std::string_view name, const Value& value) {
        using Table = UniformValue<Value>;
        if constexpr (requires { Table::flat(value); }) {
            const auto parts = Table::flat(value);
            setMember(name, Table::glsl, value.size(), parts.data(),
                      sizeof(typename Table::Component));
        } else {
            const auto parts = detail::componentsOf(value);
            setMember(name, Table::glsl, 1, parts.data(), sizeof(typename Table::Component));
        }
    }

    /// The block this buffer was laid out from; empty for one made by size.
    [[nodiscard]] const std::string& block() const { return blockName; }
    /// The members GL reported for the block, by the names `set` takes, sorted.
    [[nodiscard]] std::vector<std::string> members() const;

private:
    /// Where GL put one member (or one array element and those after it) of the block.
    struct Member {
        GLint offset = 0;
        GLint arrayStride = 0;
        GLint matrixStride = 0;
        GLenum type = 0;
        GLint elements = 1; // from this one to the array's end
        bool rowMajor = false;
    };
    void checkWhole(std::size_t size) const;
    void setMember(std::string_view name, GLenum given, std::size_t count, const void* components,
                   std::size_t componentBytes);
    void reflect(GLuint program, GLuint index);

    GLuint id = 0;
    OwnerContext madeIn; // where the name is deleted
    GLuint point = 0;
    std::size_t bytes = 0;
    std::string labelText;
    std::string blockName;
    std::unordered_map<std::string, Member> layout;
};

} // namespace tovra
