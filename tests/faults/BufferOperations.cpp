// The buffer operations of the fault table: construction, appending within the capacity,
// growth, replacement and read-back, for both kinds of buffer.
#include <GL/glew.h>

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/StorageBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

#include "BuffersGL.hpp"
#include "Operations.hpp"

namespace tovra::test::faults {

namespace {

using namespace tovra::test::buffers;

/// What differs between two values, or "".
template <typename T>
std::string differs(const char* what, const T& found, const T& expected) {
    // The pieces end in "; " so that callers can join them, and an empty string means no problem.
    if (found == expected)
        return "";
    return std::string(what) + " differs; ";
}

// Chosen over the general form for vectors, as the more specialised template, and lists the values
// found. Unsigned elements 1 and 2 read "is {1 2 }; ", while floats are printed with six decimals.
template <typename Element>
std::string differs(const char* what, const std::vector<Element>& found,
                    const std::vector<Element>& expected) {
    if (found == expected)
        return "";
    std::string text = std::string(what) + " is {";
    for (const Element& element : found)
        text += std::to_string(element) + " ";
    return text + "}; ";
}

/// The two kinds of buffer behind one interface: how to make one and where its vertex array
/// records it.
struct Vertices {
    using Buffer = VerticeBuffer;
    using Element = float;
    // Begins the message documented() expects when no GL name is generated, so it must match the
    // library's wording.
    static constexpr const char* name = "VerticeBuffer";
    // The type of the last argument picks the overload: a std::size_t reserves room, a vector
    // supplies contents. If the constructor throws, emplace leaves the optional empty, which
    // checkUnchanged() relies on.
    static void make(std::optional<Buffer>& buffer, const VertexArray& array,
                     std::size_t capacity) {
        buffer.emplace(array, std::list<layout::Value>{layout::VEC2}, capacity, EditMode::DYNAMIC);
    }
    static void make(std::optional<Buffer>& buffer, const VertexArray& array,
                     const std::vector<Element>& data) {
        buffer.emplace(array, std::list<layout::Value>{layout::VEC2}, data, EditMode::DYNAMIC);
    }
    // The buffer has one VEC2 in its layout, so attribute 0 is the one to ask about.
    static GLuint recorded(const VertexArray& array) {
        return static_cast<GLuint>(attributeOf(array.identifier(), 0).buffer);
    }
};

struct Indices {
    using Buffer = ElementBuffer;
    using Element = unsigned;
    static constexpr const char* name = "ElementBuffer";
    static void make(std::optional<Buffer>& buffer, const VertexArray& array,
                     std::size_t capacity) {
        buffer.emplace(array, capacity, EditMode::DYNAMIC);
    }
    static void make(std::optional<Buffer>& buffer, const VertexArray& array,
                     const std::vector<Element>& data) {
        buffer.emplace(array, data, EditMode::DYNAMIC);
    }
    // GL keeps the element buffer binding in the vertex array itself, not in an attribute.
    static GLuint recorded(const VertexArray& array) { return elementBufferOf(array.identifier()); }
};

/// A storage buffer has no vertex array; it records itself at its binding point instead, once
/// attached (as it is at once here).
struct Storage {
    using Buffer = StorageBuffer<float>;
    using Element = float;
    static constexpr const char* name = "StorageBuffer";
    // Used both to make the buffer and to look it up, so the two cannot drift apart.
    static constexpr GLuint point = 5;
    static void make(std::optional<Buffer>& buffer, const VertexArray& /*unused*/,
                     std::size_t capacity) {
        buffer.emplace(point, capacity, EditMode::DYNAMIC);
        // Without this the binding point would not name the new buffer, and the comparison of
        // recorded and actual names in checkDone() would fail.
        buffer->attach();
    }
    static void make(std::optional<Buffer>& buffer, const VertexArray& /*unused*/,
                     const std::vector<Element>& data) {
        buffer.emplace(point, data, EditMode::DYNAMIC);
        buffer->attach();
    }
    static GLuint recorded(const VertexArray& /*unused*/) {
        // If the query writes nothing, -1 becomes the largest GLuint, which will not pass for the
        // buffer's name.
        GLint name = -1;
        glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, point, &name);
        return static_cast<GLuint>(name);
    }
};

// APPEND and GROW make the same call in run(); what separates them is the room setUp() leaves.
enum class Step { CONSTRUCT_CAPACITY, CONSTRUCT_DATA, APPEND, GROW, SET, EXTRACT };

/// What a buffer holds, as GL reports it.
struct Held {
    GLuint name = 0;
    std::size_t size = 0;
    std::size_t capacity = 0;
    GLint64 bytes = 0;
    GLuint recorded = 0;
    // Floats for every kind, so that one type serves them all; the small whole numbers used here
    // convert exactly.
    std::vector<float> contents;
};

// One operation on one kind of buffer. setUp() comes first, then snapshot(), whose values
// documented() and checkUnchanged() use, then run(); tearDown() ends it.
template <typename Kind>
class BufferOperation : public Operation {
public:
    using Element = typename Kind::Element;

    explicit BufferOperation(Step step)
        : step(step) {}

    void setUp() override {
        array.emplace(false);
        if (step == Step::APPEND) {
            // Room for 8 with 4 elements in it, so the 2 added make 6 and fit without a new store.
            Kind::make(buffer, *array, std::size_t{8});
            buffer->push_back(start);
        } else if (step != Step::CONSTRUCT_CAPACITY && step != Step::CONSTRUCT_DATA) {
            // Made from data, the buffer has room for just its 4 elements, so adding 2 has to grow
            // it. The construction steps get no buffer here, since making one is what they test.
            Kind::make(buffer, *array, start);
        }
    }

    void snapshot() override { before = held(); }

    void run() override {
        switch (step) {
        case Step::CONSTRUCT_CAPACITY:
            // Any buffer from an earlier run goes first, so one that exists afterwards was made by
            // this construction.
            buffer.reset();
            Kind::make(buffer, *array, std::size_t{8});
            break;
        case Step::CONSTRUCT_DATA:
            buffer.reset();
            Kind::make(buffer, *array, start);
            break;
        case Step::APPEND:
        case Step::GROW:
            buffer->push_back(added);
            break;
        case Step::SET:
            buffer->set(replacement);
            break;
        case Step::EXTRACT:
            extracted = buffer->extract();
            break;
        }
    }

    [[nodiscard]] std::vector<std::string> documented() const override {
        const std::string name = std::to_string(before.name);
        // The bytes the step asks for, with 4-byte elements: 32 for a capacity of 8, 16 for the
        // starting data, 24 after growth to 6 elements, 40 for the replacement's 10.
        std::size_t bytes = 8 * sizeof(Element);
        if (step == Step::CONSTRUCT_DATA)
            bytes = start.size() * sizeof(Element);
        else if (step == Step::GROW)
            bytes = (start.size() + added.size()) * sizeof(Element);
        else if (step == Step::SET)
            bytes = replacement.size() * sizeof(Element);
        // The messages the library may give, the same list for every step. The name and element
        // count are those from before the run, because a failed operation keeps them.
        return {
            std::string(Kind::name) +
                " got no GL name from glGenBuffers: no current OpenGL context on this thread?",
            "Cannot allocate " + std::to_string(bytes) + " bytes for buffer " + name +
                "; it keeps its " + std::to_string(before.size) + " elements.",
            "The store of buffer " + name +
                " was lost while mapped (glUnmapBuffer gave GL_FALSE); its contents are undefined.",
            "Cannot fill a new store of " + std::to_string(bytes) + " bytes for buffer " + name +
                " (GL gave GL_OUT_OF_MEMORY); it keeps its " + std::to_string(before.size) +
                " elements.",
            "Cannot map the store of buffer " + name + " for reading.",
            "Cannot map the store of buffer " + name + " for reading and writing.",
        };
    }

    [[nodiscard]] std::string checkDone() const override {
        const Held now = held();
        // Starts from what setUp() or the construction put in; each case below then changes only
        // what its step changes.
        std::vector<float> expected(start.begin(), start.end());
        std::size_t capacity = start.size();
        switch (step) {
        case Step::CONSTRUCT_CAPACITY:
            expected.clear();
            capacity = 8;
            break;
        case Step::CONSTRUCT_DATA:
        case Step::EXTRACT:
            break;
        case Step::APPEND:
            // Appending within the capacity must leave the room at 8, though only 6 elements are
            // in use.
            capacity = 8;
            expected.insert(expected.end(), added.begin(), added.end());
            break;
        case Step::GROW:
            expected.insert(expected.end(), added.begin(), added.end());
            // Taken after the insertion, so it is 6: growth is expected to fit exactly, with no
            // spare room.
            capacity = expected.size();
            break;
        case Step::SET:
            expected.assign(replacement.begin(), replacement.end());
            capacity = expected.size();
            break;
        }
        // All differences are gathered, so one failure shows the whole state rather than its first
        // fault.
        std::string problems;
        problems += differs("the contents", now.contents, expected);
        problems += differs("the size", now.size, expected.size());
        problems += differs("the capacity", now.capacity, capacity);
        problems +=
            differs("GL_BUFFER_SIZE", now.bytes, static_cast<GLint64>(capacity * sizeof(Element)));
        // If an operation gives the buffer another GL name, the vertex array or binding point must
        // have followed it.
        problems += differs("the name the vertex array records", now.recorded, now.name);
        if (step == Step::EXTRACT)
            problems += differs("what extract() gave", extracted, start);
        return problems;
    }

    [[nodiscard]] std::string checkUnchanged(const std::string& what) const override {
        // A failed construction has no earlier state to compare with; the rule is that no buffer
        // is left.
        if (step == Step::CONSTRUCT_CAPACITY || step == Step::CONSTRUCT_DATA)
            return buffer ? "a buffer exists after its construction threw; " : "";
        const Held now = held();
        std::string problems;
        problems += differs("the name", now.name, before.name);
        problems += differs("the size", now.size, before.size);
        problems += differs("the capacity", now.capacity, before.capacity);
        problems += differs("GL_BUFFER_SIZE", now.bytes, before.bytes);
        problems += differs("the name the vertex array records", now.recorded, before.recorded);
        // After a store lost while mapped, the contents are documented as undefined.
        if (what.find("was lost while mapped") == std::string::npos)
            problems += differs("the contents", now.contents, before.contents);
        return problems;
    }

    void tearDown() override {
        // The buffer goes before the vertex array it was made with.
        buffer.reset();
        array.reset();
    }

private:
    [[nodiscard]] Held held() const {
        Held now;
        // With no buffer all fields stay zero, which is also the snapshot for the construction
        // steps.
        if (!buffer)
            return now;
        now.name = buffer->identifier();
        now.size = buffer->size();
        now.capacity = buffer->max_size();
        now.recorded = Kind::recorded(*array);
        // Read through the copy-read target, which is not part of a vertex array's state, so
        // looking does not alter the element buffer binding being checked.
        now.bytes = withCopyReadBuffer(now.name, [] {
            GLint64 bytes = -1;
            glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &bytes);
            return bytes;
        });
        // Contents are read only if the store is large enough for the claimed size: 6 elements
        // need 24 bytes. Otherwise they stay empty and show up as a difference, instead of a read
        // past the end.
        if (now.size != 0 && now.bytes >= static_cast<GLint64>(now.size * sizeof(Element))) {
            const std::vector<Element> stored = storeOf<Element>(now.name, now.size);
            now.contents.assign(stored.begin(), stored.end());
        }
        return now;
    }

    Step step;
    // The lengths go together: 4 + 2 fits in 8 but not in 4, and the replacement's 10 is more than
    // either. All values differ, so a misplaced element shows.
    const std::vector<Element> start = {1, 2, 3, 4};
    const std::vector<Element> added = {5, 6};
    const std::vector<Element> replacement = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Declared before the buffer, so it is destroyed after it even when tearDown() is not reached.
    std::optional<VertexArray> array;
    std::optional<typename Kind::Buffer> buffer;
    // Carries the result of extract() from run() to checkDone().
    std::vector<Element> extracted;
    Held before;
};

// The prefix and step name together name the table's entry, such as "VerticeBufferSet", so they
// must stay unique across the table.
template <typename Kind>
void addSteps(Operations& table, const std::string& prefix) {
    const std::pair<const char*, Step> steps[] = {
        {"ConstructWithCapacity", Step::CONSTRUCT_CAPACITY},
        {"ConstructWithData", Step::CONSTRUCT_DATA},
        {"AppendWithinCapacity", Step::APPEND},
        {"AppendBeyondCapacity", Step::GROW},
        {"Set", Step::SET},
        {"Extract", Step::EXTRACT},
    };
    for (const auto& [name, step] : steps)
        table.push_back({prefix + name, [step = step] {
                             return std::make_unique<BufferOperation<Kind>>(step);
                         }});
}

} // namespace

// Appends six entries for each of the three kinds, 18 in all, and leaves those already in the
// table alone.
void addBufferOperations(Operations& table) {
    addSteps<Vertices>(table, "VerticeBuffer");
    addSteps<Indices>(table, "ElementBuffer");
    addSteps<Storage>(table, "StorageBuffer");
}

} // namespace tovra::test::faults
