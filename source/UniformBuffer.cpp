/*
 * Creates a GL uniform buffer, attaches it to a binding point and writes bytes or named members
 * into its store. A buffer made by size takes writes by offset; one made from a program's block
 * also records GL's layout of that block in a name table, which setMember consults to place each
 * component. An empty blockName marks the first kind. The object owns the GL name in id, and 0
 * there means nothing is owned, so binding, attaching and destruction leave GL's objects alone.
 * Writes bind the buffer to GL_UNIFORM_BUFFER and leave it bound.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/UniformBuffer.hpp>

#include "detail/GLName.hpp"
#include "detail/Label.hpp"
#include "detail/UniformTypes.hpp"

namespace tovra {

// The binding and the size are checked before a GL name is generated, so either refusal leaves
// nothing to free. Binding points count from 0: if GL reports 36 of them, 35 passes and 36 throws.
UniformBuffer::UniformBuffer(GLuint binding, std::size_t bytes, EditMode mode)
    : point(binding)
    , bytes(bytes) {
    GLint points = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &points);
    // Without a current context the query answers nothing; glGenBuffers then says so.
    if (points > 0 && binding >= static_cast<GLuint>(points))
        throw std::out_of_range("Cannot attach a uniform buffer to binding point " +
                                std::to_string(binding) + ": GL offers " + std::to_string(points) +
                                " (GL_MAX_UNIFORM_BUFFER_BINDINGS).");
    // glBufferData takes a signed size, so a larger value would not survive the cast below.
    if (bytes > static_cast<std::size_t>(std::numeric_limits<GLsizeiptr>::max()))
        throw std::runtime_error("Cannot allocate " + std::to_string(bytes) +
                                 " bytes for a uniform buffer: the size does not fit in a "
                                 "GLsizeiptr.");
    glGenBuffers(1, &id);
    detail::requireName(id, "UniformBuffer", "glGenBuffers");
    glBindBuffer(GL_UNIFORM_BUFFER, id);
    // The null pointer allocates without filling: the contents are undefined until something is
    // written.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr,
                 static_cast<GLenum>(mode));
    // GL's own record of the store, not glGetError: the error stays the caller's.
    GLint64 made = -1;
    // Starting from -1 means that a query which writes nothing cannot match a requested size.
    glGetBufferParameteri64v(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &made);
    // A constructor that throws does not run the destructor, so the name has to be deleted here.
    if (made != static_cast<GLint64>(bytes)) {
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        glDeleteBuffers(1, &id);
        throw std::runtime_error("Cannot allocate " + std::to_string(bytes) +
                                 " bytes for a uniform buffer.");
    }
    attach();
}

// The lambda runs while the arguments of the delegated constructor are evaluated, so the block is
// bound and measured before a buffer exists. Once that constructor returns, the object counts as
// constructed: if reflect throws afterwards, the destructor runs and gives the buffer back.
UniformBuffer::UniformBuffer(const Program& program, std::string_view block, GLuint binding,
                             EditMode mode)
    : UniformBuffer(
          binding,
          [&] {
              // Every refusal of a binding comes before the store is made.
              program.bindUniformBlock(std::string(block), binding);
              const GLuint index =
                  glGetUniformBlockIndex(program.identifier(), std::string(block).c_str());
              GLint size = 0;
              glGetActiveUniformBlockiv(program.identifier(), index, GL_UNIFORM_BLOCK_DATA_SIZE,
                                        &size);
              // A negative size would become a huge one when converted to std::size_t, so it is
              // clamped to 0 first.
              return static_cast<std::size_t>(std::max(size, 0));
          }(),
          mode) {
    // Set before reflect runs, because reflect builds the prefix it strips from member names out
    // of blockName.
    blockName = block;
    reflect(program.identifier(), glGetUniformBlockIndex(program.identifier(), blockName.c_str()));
}

// Fills layout with one entry for each name a member can be set by. GL is first asked which
// uniforms are active in the block, then for their properties in bulk, and last for each name. A
// block with no active uniforms leaves the table empty.
void UniformBuffer::reflect(GLuint program, GLuint index) {
    GLint count = 0;
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &count);
    std::vector<GLint> indices(static_cast<std::size_t>(std::max(count, 0)));
    if (indices.empty())
        return;
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES,
                              indices.data());
    // GL reports the indices as GLint, yet glGetActiveUniformsiv takes them as GLuint, hence the
    // copy.
    const std::vector<GLuint> uniforms(indices.begin(), indices.end());
    // Fetches one property for all the uniforms in a single call. The answers come in the order of
    // uniforms, so position i in each of the vectors below describes the same member.
    const auto ask = [&](GLenum what) {
        std::vector<GLint> values(uniforms.size());
        glGetActiveUniformsiv(program, count, uniforms.data(), what, values.data());
        return values;
    };
    const std::vector<GLint> offsets = ask(GL_UNIFORM_OFFSET);
    const std::vector<GLint> arrayStrides = ask(GL_UNIFORM_ARRAY_STRIDE);
    const std::vector<GLint> matrixStrides = ask(GL_UNIFORM_MATRIX_STRIDE);
    const std::vector<GLint> types = ask(GL_UNIFORM_TYPE);
    const std::vector<GLint> sizes = ask(GL_UNIFORM_SIZE);
    const std::vector<GLint> rowMajor = ask(GL_UNIFORM_IS_ROW_MAJOR);
    const std::vector<GLint> lengths = ask(GL_UNIFORM_NAME_LENGTH);
    const std::string prefix = blockName + ".";
    for (std::size_t i = 0; i < uniforms.size(); ++i) {
        // GL's name length counts the terminating null, so the buffer has room for it; the resize
        // below cuts the string to the length written, which leaves it out.
        std::string name(static_cast<std::size_t>(std::max(lengths[i], 1)), '\0');
        GLsizei length = 0;
        glGetActiveUniformName(program, uniforms[i], static_cast<GLsizei>(name.size()), &length,
                               name.data());
        name.resize(static_cast<std::size_t>(length));
        const Member member{offsets[i],
                            arrayStrides[i],
                            matrixStrides[i],
                            static_cast<GLenum>(types[i]),
                            std::max(sizes[i], 1),
                            rowMajor[i] != 0};
        // Under GL's name, and without the block's name where GL puts it in front (a block
        // with an instance name).
        for (const std::string& key :
             {name, name.starts_with(prefix) ? name.substr(prefix.size()) : std::string()}) {
            // The second key is empty when the name does not start with the block's prefix, so
            // only one name is recorded then.
            if (key.empty())
                continue;
            layout[key] = member;
            if (!key.ends_with("[0]"))
                continue;
            // GL lists an array of a basic type once, under its element 0, so the other names are
            // derived here. For "weights[0]" with 4 elements at offset 32 and a stride of 16,
            // "weights" gets the same entry, "weights[1]" lies at 48 with 3 elements left, and
            // "weights[3]" at 80 with 1 left.
            const std::string array = key.substr(0, key.size() - 3);
            layout[array] = member;
            for (GLint element = 1; element < member.elements; ++element) {
                Member next = member;
                next.offset += element * member.arrayStride;
                // The count is what remains from this element to the end, which is the limit
                // setMember applies to a write that starts here.
                next.elements = member.elements - element;
                layout[array + "[" + std::to_string(element) + "]"] = next;
            }
        }
    }
}

// Gives the keys of layout, so an array appears under its bare name and under each element, and a
// prefixed member appears both with and without the prefix. The sort makes the order independent
// of how the table stores its entries.
std::vector<std::string> UniformBuffer::members() const {
    std::vector<std::string> names;
    names.reserve(layout.size());
    for (const auto& entry : layout)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

// For a block, the size must be exact, since a shorter or longer source would mean that its
// padding differs from GL's. A buffer made by size has no layout to compare with, so any size
// passes.
void UniformBuffer::checkWhole(std::size_t size) const {
    if (!blockName.empty() && size != bytes)
        throw std::invalid_argument("Cannot write " + std::to_string(size) +
                                    " bytes as the whole of uniform block \"" + blockName +
                                    "\": GL lays it out in " + std::to_string(bytes) +
                                    " bytes (set its members by name, or match its padding).");
}

// Takes count tightly packed elements, matrices column by column, and spreads them over the
// block's layout with its strides. The checks come before the first GL call, so a refused value
// changes neither the store nor the binding.
void UniformBuffer::setMember(std::string_view name, GLenum given, std::size_t count,
                              const void* components, std::size_t componentBytes) {
    if (blockName.empty())
        throw std::logic_error("Cannot set \"" + std::string(name) +
                               "\" of a uniform buffer made by size: only a buffer laid out "
                               "from a program's block knows its members.");
    const auto found = layout.find(std::string(name));
    if (found == layout.end())
        throw std::out_of_range("Uniform block \"" + blockName + "\" has no member \"" +
                                std::string(name) + "\".");
    const Member& member = found->second;
    // The types must be identical: the bytes are copied as they are and nothing is converted.
    if (member.type != given)
        throw std::invalid_argument("Cannot set member \"" + std::string(name) +
                                    "\" of uniform block \"" + blockName + "\": it is a " +
                                    detail::glslName(member.type) + " and the value given is a " +
                                    detail::glslName(given) + ".");
    // The limit counts from the named element: with an array of 4, a write starting at element 2
    // may hold 2 elements at most.
    if (count > static_cast<std::size_t>(member.elements))
        throw std::out_of_range("Cannot set " + std::to_string(count) + " elements from \"" +
                                std::string(name) + "\" of uniform block \"" + blockName +
                                "\": the array has " + std::to_string(member.elements) +
                                " from there.");
    const auto [columns, rows] = detail::columnsAndRows(given);
    const auto* source = static_cast<const std::byte*>(components);
    bind();
    // Each component at its place; runs that are adjacent in the store go in one call.
    std::size_t runStart = 0;
    // Zero means that no run is open, which makes flush do nothing before the first component.
    std::size_t runBytes = 0;
    const std::byte* runSource = nullptr;
    const auto flush = [&] {
        if (runBytes != 0)
            glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(runStart),
                            static_cast<GLsizeiptr>(runBytes), runSource);
        runBytes = 0;
    };
    for (std::size_t element = 0; element < count; ++element)
        for (int column = 0; column < columns; ++column)
            for (int row = 0; row < rows; ++row) {
                // The matrix stride separates columns in a column-major member and rows in a
                // row-major one, and components lie side by side along the other direction.
                // Swapping the two indices here serves both layouts with one formula.
                const auto along = member.rowMajor ? row : column;
                const auto across = member.rowMajor ? column : row;
                // For a column-major 3x3 float matrix at offset 64 with a matrix stride of 16,
                // column 1, row 2 goes to 64 + 16 + 8 = 88. It is read from source byte (1 * 3 +
                // 2) * 4 = 20.
                const std::size_t place = static_cast<std::size_t>(member.offset) +
                                          element * static_cast<std::size_t>(member.arrayStride) +
                                          static_cast<std::size_t>(along) *
                                              static_cast<std::size_t>(member.matrixStride) +
                                          static_cast<std::size_t>(across) * componentBytes;
                const std::byte* from = source + ((element * static_cast<std::size_t>(columns) +
                                                   static_cast<std::size_t>(column)) *
                                                      static_cast<std::size_t>(rows) +
                                                  static_cast<std::size_t>(row)) *
                                                     componentBytes;
                // A run grows only while both the store and the source continue without a gap. The
                // 3x3 matrix above takes three uploads of 12 bytes, at 64, 80 and 96; a 4x4 float
                // matrix with a stride of 16 has no padding and goes in one upload of 64 bytes.
                if (runBytes != 0 && place == runStart + runBytes && from == runSource + runBytes) {
                    runBytes += componentBytes;
                    continue;
                }
                flush();
                runStart = place;
                runSource = from;
                runBytes = componentBytes;
            }
    // The last run is still open when the loops end, so without this call its components would be
    // lost.
    flush();
}

UniformBuffer::~UniformBuffer() {
    if (id == 0)
        return;
    UniformBuffer::unbind();
    madeIn.release(GL_BUFFER, id);
}

// The source ends with id 0 and bytes 0, so its destructor releases nothing and write refuses any
// non-empty range. Its strings and table are cleared explicitly because a move leaves their
// contents unspecified, and setMember relies on blockName being empty.
UniformBuffer::UniformBuffer(UniformBuffer&& other) noexcept
    : id(std::exchange(other.id, 0))
    , madeIn(other.madeIn)
    , point(other.point)
    , bytes(std::exchange(other.bytes, 0))
    , labelText(std::move(other.labelText))
    , blockName(std::move(other.blockName))
    , layout(std::move(other.layout)) {
    other.labelText.clear();
    other.blockName.clear();
    other.layout.clear();
}

UniformBuffer& UniformBuffer::operator=(UniformBuffer&& other) noexcept {
    // Without this check a self-assignment would release the very buffer it is meant to keep.
    if (this == &other)
        return *this;
    // The old buffer goes before the members are overwritten, since its release needs the old id
    // together with the old madeIn.
    if (id != 0) {
        UniformBuffer::unbind();
        madeIn.release(GL_BUFFER, id);
    }
    id = std::exchange(other.id, 0);
    madeIn = other.madeIn;
    point = other.point;
    bytes = std::exchange(other.bytes, 0);
    labelText = std::move(other.labelText);
    blockName = std::move(other.blockName);
    layout = std::move(other.layout);
    other.labelText.clear();
    other.blockName.clear();
    other.layout.clear();
    return *this;
}

void UniformBuffer::bind() const {
    if (id != 0)
        glBindBuffer(GL_UNIFORM_BUFFER, id);
}

// Clears the binding only if this buffer holds it, so a different buffer bound in the meantime
// stays bound.
void UniformBuffer::unbind() const {
    GLint current = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &current);
    if (id != 0 && static_cast<GLuint>(current) == id)
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void UniformBuffer::label(std::string_view text) {
    labelText = text;
    detail::applyLabel(GL_BUFFER, id, labelText);
}

// glBindBufferBase also sets the general GL_UNIFORM_BUFFER binding, so this buffer is the bound
// one afterwards.
void UniformBuffer::attach() const {
    if (id != 0)
        glBindBufferBase(GL_UNIFORM_BUFFER, point, id);
}

void UniformBuffer::write(std::size_t offset, const void* data, std::size_t count) {
    // Testing the offset first keeps bytes - offset from wrapping, and avoids a sum that could
    // overflow. In a store of 64 bytes, offset 48 allows 16 bytes and refuses 17.
    if (offset > bytes || count > bytes - offset)
        throw std::out_of_range("Cannot write " + std::to_string(count) + " bytes at offset " +
                                std::to_string(offset) + " of a uniform buffer of " +
                                std::to_string(bytes) + " bytes.");
    // Placed after the range check, so an empty write beyond the end still throws, while one
    // exactly at the end is accepted.
    if (count == 0)
        return;
    bind();
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(count), data);
}

} // namespace tovra
