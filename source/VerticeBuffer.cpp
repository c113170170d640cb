/*
 * Holds interleaved float vertices, describes them to a vertex array as attributes and draws them.
 * The attribute list fixes how many floats make a vertex; wire turns it into GL attribute
 * pointers, starting at location first and, for per-instance data, advancing by divisor. The
 * per-instance constructors let instance settle those two before the store is created. Model
 * matrices can be appended too, provided the layout is a single MAT4.
 */
#include <GL/glew.h>

#include <cstdint>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>

#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

namespace tovra {

VerticeBuffer::VerticeBuffer(const VertexArray& vertexArray,
                             const std::list<layout::Value>& attributes, std::size_t capacity,
                             EditMode mode)
    : DynamicBuffer("VerticeBuffer", &vertexArray, mode)
    , attributes(attributes)
    , floatsPerVertex(layout::weight(attributes)) {
    create(capacity);
}

VerticeBuffer::VerticeBuffer(const VertexArray& vertexArray,
                             const std::list<layout::Value>& attributes,
                             const std::vector<float>& data, EditMode mode)
    : DynamicBuffer("VerticeBuffer", &vertexArray, mode)
    , attributes(attributes)
    , floatsPerVertex(layout::weight(attributes)) {
    create(data);
}

VerticeBuffer::VerticeBuffer(const VertexArray& vertexArray,
                             const std::list<layout::Value>& attributes, std::size_t capacity,
                             EditMode mode, PerInstance instancing)
    : DynamicBuffer("VerticeBuffer", &vertexArray, mode)
    , attributes(attributes)
    , floatsPerVertex(layout::weight(attributes)) {
    // Has to come before create: it sets first and divisor, which wire reads, and a layout it
    // refuses ends the constructor before create is reached.
    instance(vertexArray, instancing);
    create(capacity);
}

VerticeBuffer::VerticeBuffer(const VertexArray& vertexArray,
                             const std::list<layout::Value>& attributes,
                             const std::vector<float>& data, EditMode mode, PerInstance instancing)
    : DynamicBuffer("VerticeBuffer", &vertexArray, mode)
    , attributes(attributes)
    , floatsPerVertex(layout::weight(attributes)) {
    instance(vertexArray, instancing);
    create(data);
}

// Counts whole vertices only, as the division drops a remainder: 10 floats at 3 per vertex give 3.
// An empty layout weighs 0 and would otherwise divide by zero.
std::size_t VerticeBuffer::vertices() const {
    return floatsPerVertex == 0 ? 0 : size() / floatsPerVertex;
}

void VerticeBuffer::draw(GLenum mode) const {
    const std::size_t count = vertices();
    if (count == 0 || identifier() == 0)
        return;
    bindArray();
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
}

void VerticeBuffer::draw(GLenum mode, GLsizei instances) const {
    const std::size_t count = vertices();
    if (count == 0 || identifier() == 0 || instances == 0)
        return;
    bindArray();
    glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(count), instances);
}

// Lays the attributes out one after another without padding, counting offset in floats and
// converting to bytes for GL. With first at 2, a three-component value followed by a MAT4 puts
// location 2 at byte 0 and the matrix columns at locations 3 to 6, bytes 12, 28, 44 and 60. GL
// records the buffer and vertex array bound at the time, so both must be bound beforehand.
void VerticeBuffer::wire() const {
    const auto stride = static_cast<GLsizei>(floatsPerVertex * sizeof(float));
    GLuint index = first;
    std::uintptr_t offset = 0;
    for (const layout::Value value : attributes) {
        // A matrix is four vec4 columns at consecutive locations.
        const int columns = value == layout::MAT4 ? 4 : 1;
        // Apart from MAT4, a layout value doubles as its number of components.
        const GLint components = value == layout::MAT4 ? 4 : value;
        for (int column = 0; column < columns; ++column) {
            // GL takes the byte offset into the bound buffer as a pointer.
            glVertexAttribPointer(
                index, components, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<const void*>( // NOLINT(performance-no-int-to-ptr)
                    offset * sizeof(float)));
            glEnableVertexAttribArray(index);
            if (divisor != 0)
                glVertexAttribDivisor(index, divisor);
            ++index;
            offset += static_cast<std::uintptr_t>(components);
        }
    }
}

// Validates a per-instance layout and chooses its first location. The members first and divisor
// are assigned only after every check has passed.
void VerticeBuffer::instance(const VertexArray& vertexArray, const PerInstance& instancing) {
    if (instancing.divisor == 0)
        throw std::invalid_argument("Cannot make a per-instance buffer with divisor 0: a layout "
                                    "that advances per vertex takes the other constructors.");
    if (attributes.empty())
        throw std::invalid_argument("Cannot make a per-instance buffer with an empty layout.");
    for (const layout::Value value : attributes)
        if ((value < layout::VEC1 || value > layout::VEC4) && value != layout::MAT4)
            throw std::invalid_argument("Cannot make a per-instance buffer with the layout value " +
                                        std::to_string(static_cast<unsigned>(value)) +
                                        ": it takes VEC1 to VEC4 and MAT4.");

    GLint most = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &most);
    const auto available = static_cast<GLuint>(most);
    GLuint start = 0;
    if (instancing.location) {
        start = *instancing.location;
    } else {
        // Attribute state is read from the bound vertex array, so this one is bound for the scan
        // and the previous one is put back.
        GLint previous = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
        vertexArray.bind();
        // The loop runs to the end without stopping at a gap, so start lands after the highest
        // enabled location: with 0, 1 and 4 enabled it is 5.
        for (GLuint index = 0; index < available; ++index) {
            GLint enabled = GL_FALSE;
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            if (enabled == GL_TRUE)
                start = index + 1;
        }
        glBindVertexArray(static_cast<GLuint>(previous));
    }
    const std::size_t taken = layout::locations(attributes);
    // Comparing start first keeps the unsigned subtraction from wrapping. If GL offers 16
    // locations, a layout taking 4 fits from 12 but not from 13.
    if (start > available || taken > available - start)
        throw std::invalid_argument("Cannot wire a per-instance layout of " +
                                    std::to_string(taken) + " locations from location " +
                                    std::to_string(start) + ": GL offers " +
                                    std::to_string(available) + " (GL_MAX_VERTEX_ATTRIBS).");
    first = start;
    divisor = instancing.divisor;
}

// With one MAT4 as the whole layout, each matrix written is exactly one vertex of the buffer.
void VerticeBuffer::requireModelLayout(const char* operation) const {
    requireOwner(operation);
    if (attributes.size() != 1 || attributes.front() != layout::MAT4)
        throw std::invalid_argument("Cannot write model matrices into VerticeBuffer " +
                                    std::to_string(identifier()) + ": its layout of " +
                                    std::to_string(attributes.size()) + " values and " +
                                    std::to_string(floatsPerVertex) + " floats is not one MAT4.");
}

// glm stores matrices column by column, which is the order in which wire describes the four
// columns.
void VerticeBuffer::appendModel(std::vector<float>& floats, const Transformable& object) {
    const float* const matrix = glm::value_ptr(object.model());
    floats.insert(floats.end(), matrix, matrix + modelFloats);
}

void VerticeBuffer::push_back(const Transformable& object) {
    requireModelLayout("insert into");
    const float* const matrix = glm::value_ptr(object.model());
    // Inserting at size() appends after the last float.
    insert(matrix, modelFloats, size());
}

// Returns the buffer so that insertions can be chained.
VerticeBuffer& operator<<(VerticeBuffer& buffer, std::initializer_list<float> data) {
    buffer.push_back(std::vector<float>(data));
    return buffer;
}

VerticeBuffer& operator<<(VerticeBuffer& buffer, const std::vector<float>& data) {
    buffer.push_back(data);
    return buffer;
}

VerticeBuffer& operator<<(VerticeBuffer& buffer, const Transformable& object) {
    buffer.push_back(object);
    return buffer;
}

} // namespace tovra
