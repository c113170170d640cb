// libFuzzer target: the growable buffer's operations, in both of its forms, on a real context.
//
// An input is a program. Its first byte picks the form (bit 0: vertex or element buffer) and,
// for the vertex buffer, the layout (bits 1 and 2); the second byte the construction (even:
// an empty store of byte / 2 elements; odd: a store holding (byte / 2) % 33 elements, four
// bytes each, which follow). Each further byte is an operation (byte % 9: insert, push_back, <<,
// set, extract of a range, extract of everything, reserve, setGrowth, shrink_to_fit) followed
// by its operands: a position is one byte (mostly inside the buffer or just past it, sometimes
// far past), an element array one byte of count (% 17) and four bytes per element, taken as
// the element's bits, a reserve one byte (% 64), a growth factor one byte (below 16 a factor
// that must be refused, else 1 + (byte % 9) / 4).
//
// A std::vector runs beside the buffer. After every operation the buffer must agree with it
// in size, capacity and content (read back from GL with glGetBufferSubData, bytewise), hold a
// live GL name with a store of exactly its capacity, leave nothing mapped and no GL error
// pending, and a vertex buffer must have rewired its layout to its current name. Refused
// operations must throw exactly the documented exception and change nothing; every name the
// buffer gave up, and in the end every name it held, must be deleted. Needs a display: run it
// under xvfb-run.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/DynamicBuffer.hpp>
#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

namespace {

using tovra::EditMode;
using tovra::VertexArray;
namespace layout = tovra::layout;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "DynamicBuffer: %s\n", what.c_str());
    std::abort();
}

void require(bool holds, const std::string& what) {
    if (!holds)
        fail(what);
}

/// The input, read a byte at a time; zeros once it is used up.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : data(data)
        , size(size) {}

    [[nodiscard]] bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }

    /// A count byte (% 17), then the elements.
    template <typename T>
    std::vector<T> elements() {
        return elements<T>(byte() % 17);
    }

    template <typename T>
    std::vector<T> elements(std::size_t count) {
        std::vector<T> values(count);
        for (T& value : values) {
            std::uint32_t bits = 0;
            for (int i = 0; i < 4; ++i)
                bits = (bits << 8) | byte();
            std::memcpy(&value, &bits, sizeof value);
        }
        return values;
    }

    /// Mostly 0 to size + 2; from 0xF0 on, positions far past the end.
    std::size_t position(std::size_t bufferSize) {
        const std::uint8_t b = byte();
        if (b < 0xF0)
            return b % (bufferSize + 3);
        switch (b & 3U) {
        case 0:
            return bufferSize + 17;
        case 1:
            return std::numeric_limits<std::size_t>::max();
        case 2:
            return std::numeric_limits<std::size_t>::max() / 2;
        default:
            return bufferSize * 2 + 1;
        }
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

/// Drives one buffer of `Buffer` (element type `T` at `target`) and its model.
template <typename Buffer, typename T, GLenum target, GLenum binding>
class Run {
public:
    Run(Reader& input, std::unique_ptr<VertexArray> vertexArray, std::unique_ptr<Buffer> buffer,
        std::vector<T> model, std::size_t capacity, std::size_t attributes)
        : input(input)
        , vertexArray(std::move(vertexArray))
        , buffer(std::move(buffer))
        , model(std::move(model))
        , capacity(capacity)
        , attributes(attributes) {
        names.insert(this->buffer->identifier());
        check("construction");
        requireBound("construction");
    }

    void operations() {
        while (input.more()) {
            switch (input.byte() % 9) {
            case 0:
                insert(input.position(model.size()), input.template elements<T>(), "insert");
                break;
            case 1:
                append(input.template elements<T>(), false);
                break;
            case 2:
                append(input.template elements<T>(), true);
                break;
            case 3:
                set(input.template elements<T>());
                break;
            case 4: {
                const std::size_t from = input.position(model.size());
                const std::size_t to = input.position(model.size());
                extract(from, to);
                break;
            }
            case 5:
                extractAll();
                break;
            case 6:
                reserve(input.byte() % 64);
                break;
            case 7:
                growth(input.byte());
                break;
            default:
                shrink();
                break;
            }
        }
    }

    /// Destroys the buffer, then its vertex array: no name either held may remain.
    void finish() {
        const GLuint vertexArrayName = vertexArray->identifier();
        buffer.reset();
        for (const GLuint name : names)
            require(glIsBuffer(name) == GL_FALSE,
                    "buffer " + std::to_string(name) + " outlived its owner");
        vertexArray.reset();
        require(glIsVertexArray(vertexArrayName) == GL_FALSE,
                "the vertex array outlived its owner");
        require(glGetError() == GL_NO_ERROR, "a GL error after destruction");
    }

private:
    void insert(std::size_t position, const std::vector<T>& data, const char* what) {
        const GLuint before = buffer->identifier();
        if (position > model.size()) {
            try {
                buffer->insert(data, position);
                fail(std::string(what) + " past the size did not throw");
            } catch (const std::out_of_range&) {
            } catch (...) {
                fail(std::string(what) + " past the size threw something else");
            }
            require(buffer->identifier() == before, std::string(what) + " refused but renamed");
            check(what);
            return;
        }
        try {
            buffer->insert(data, position);
        } catch (...) {
            fail(std::string(what) + " threw");
        }
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(position), data.begin(),
                     data.end());
        if (model.size() > capacity) {
            capacity = grown(model.size());
            renamed(before, what);
        } else {
            require(buffer->identifier() == before, std::string(what) + " in place renamed");
        }
        check(what);
        if (!data.empty())
            requireBound(what);
    }

    void append(const std::vector<T>& data, bool streamed) {
        if (!streamed) {
            // push_back is insert at the size.
            const GLuint before = buffer->identifier();
            try {
                buffer->push_back(data);
            } catch (...) {
                fail("push_back threw");
            }
            model.insert(model.end(), data.begin(), data.end());
            if (model.size() > capacity) {
                capacity = grown(model.size());
                renamed(before, "push_back");
            } else {
                require(buffer->identifier() == before, "push_back in place renamed");
            }
            check("push_back");
            if (!data.empty())
                requireBound("push_back");
            return;
        }
        const GLuint before = buffer->identifier();
        try {
            Buffer& chained = (*buffer << data);
            require(&chained == buffer.get(), "<< does not chain");
        } catch (...) {
            fail("<< threw");
        }
        model.insert(model.end(), data.begin(), data.end());
        if (model.size() > capacity) {
            capacity = grown(model.size());
            renamed(before, "<<");
        } else {
            require(buffer->identifier() == before, "<< in place renamed");
        }
        check("<<");
    }

    void set(const std::vector<T>& data) {
        const GLuint before = buffer->identifier();
        try {
            buffer->set(data);
        } catch (...) {
            fail("set threw");
        }
        model = data;
        capacity = data.size();
        renamed(before, "set");
        check("set");
        requireBound("set");
    }

    void extract(std::size_t from, std::size_t to) {
        std::vector<T> got;
        if (to > model.size()) {
            try {
                got = buffer->extract(from, to);
                fail("extract past the size did not throw");
            } catch (const std::overflow_error& error) {
                require(std::string(error.what()) ==
                            "Cannot extract datas out of buffer " +
                                std::to_string(buffer->identifier()) + ": the range " +
                                std::to_string(from) + " to " + std::to_string(to) +
                                " ends past its size " + std::to_string(model.size()) + ".",
                        "extract past the size: wrong message");
            } catch (...) {
                fail("extract past the size threw something else");
            }
        } else if (from > to) {
            try {
                got = buffer->extract(from, to);
                fail("extract of a reversed range did not throw");
            } catch (const std::out_of_range&) {
            } catch (...) {
                fail("extract of a reversed range threw something else");
            }
        } else {
            try {
                got = buffer->extract(from, to);
            } catch (...) {
                fail("extract threw");
            }
            require(got.size() == to - from, "extract returned the wrong count");
            require(got.empty() ||
                        std::memcmp(got.data(), model.data() + from, got.size() * sizeof(T)) == 0,
                    "extract returned other elements");
            if (!got.empty())
                requireBound("extract");
        }
        check("extract");
    }

    void extractAll() {
        std::vector<T> got;
        try {
            got = buffer->extract();
        } catch (...) {
            fail("extract() threw");
        }
        require(
            got.size() == model.size() &&
                (got.empty() || std::memcmp(got.data(), model.data(), got.size() * sizeof(T)) == 0),
            "extract() differs from the model");
        check("extract()");
    }

    /// The capacity a growth to `size` elements gives under the factor in force.
    [[nodiscard]] std::size_t grown(std::size_t size) const {
        if (factor <= 1.0)
            return size;
        return std::max(size,
                        static_cast<std::size_t>(std::floor(factor * static_cast<double>(size))));
    }

    void reserve(std::size_t n) {
        const GLuint before = buffer->identifier();
        try {
            buffer->reserve(n);
        } catch (...) {
            fail("reserve threw");
        }
        if (n > capacity) {
            capacity = n;
            renamed(before, "reserve");
            require(buffer->identifier() != before, "reserve grew under the same name");
            requireBound("reserve");
        } else {
            require(buffer->identifier() == before, "reserve within the capacity renamed");
        }
        check("reserve");
    }

    void growth(std::uint8_t b) {
        if (b < 16) {
            const double refused[] = {0.0, 0.5, 0.999, -1.0, std::nan(""), HUGE_VAL};
            try {
                buffer->setGrowth(refused[b % 6]);
                fail("setGrowth of a bad factor did not throw");
            } catch (const std::invalid_argument&) {
            } catch (...) {
                fail("setGrowth of a bad factor threw something else");
            }
        } else {
            factor = 1.0 + static_cast<double>(b % 9) / 4.0;
            try {
                buffer->setGrowth(factor);
            } catch (...) {
                fail("setGrowth threw");
            }
        }
        require(buffer->growth() == factor, "setGrowth: growth() differs from the model");
        check("setGrowth");
    }

    void shrink() {
        const GLuint before = buffer->identifier();
        try {
            buffer->shrink_to_fit();
        } catch (...) {
            fail("shrink_to_fit threw");
        }
        if (capacity > model.size()) {
            capacity = model.size();
            renamed(before, "shrink_to_fit");
            requireBound("shrink_to_fit");
        } else {
            require(buffer->identifier() == before, "shrink_to_fit of an exact store renamed");
        }
        check("shrink_to_fit");
    }

    /// After a re-creation: a live new name; the old one deleted unless GL reused it.
    void renamed(GLuint before, const char* what) {
        const GLuint now = buffer->identifier();
        names.insert(now);
        if (now != before)
            require(glIsBuffer(before) == GL_FALSE,
                    std::string(what) + " left the old name " + std::to_string(before) + " alive");
    }

    /// The vertex array and the buffer are bound, as every operation on the store leaves them.
    void requireBound(const char* what) {
        require(static_cast<GLuint>(integer(GL_VERTEX_ARRAY_BINDING)) == vertexArray->identifier(),
                std::string(what) + " left another vertex array bound");
        require(static_cast<GLuint>(integer(binding)) == buffer->identifier(),
                std::string(what) + " left another buffer bound");
    }

    void check(const char* what) {
        const std::string op = what;
        require(buffer->size() == model.size(), op + ": size() differs from the model");
        require(buffer->max_size() == capacity, op + ": max_size() differs from the model");
        const GLuint name = buffer->identifier();
        require(name != 0 && glIsBuffer(name) == GL_TRUE, op + ": the buffer holds no live name");

        const GLint previousCopy = integer(GL_COPY_READ_BUFFER_BINDING);
        glBindBuffer(GL_COPY_READ_BUFFER, name);
        GLint bytes = -1;
        GLint mapped = -1;
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &bytes);
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_MAPPED, &mapped);
        require(bytes == static_cast<GLint>(capacity * sizeof(T)),
                op + ": the GL store is not of the capacity");
        require(mapped == GL_FALSE, op + ": the store was left mapped");
        std::vector<T> store(model.size());
        if (!store.empty())
            glGetBufferSubData(GL_COPY_READ_BUFFER, 0,
                               static_cast<GLsizeiptr>(store.size() * sizeof(T)), store.data());
        glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(previousCopy));
        require(store.empty() ||
                    std::memcmp(store.data(), model.data(), store.size() * sizeof(T)) == 0,
                op + ": the GL store differs from the model");

        // Read in the vertex array: the layout (vertex buffer) or the index binding (element
        // buffer) must name the current object.
        const GLint previousArray = integer(GL_VERTEX_ARRAY_BINDING);
        glBindVertexArray(vertexArray->identifier());
        for (GLuint index = 0; index < attributes; ++index) {
            GLint source = -1;
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &source);
            require(static_cast<GLuint>(source) == name,
                    op + ": attribute " + std::to_string(index) + " reads another buffer");
        }
        if (target == GL_ELEMENT_ARRAY_BUFFER)
            require(static_cast<GLuint>(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING)) == name,
                    op + ": the vertex array records another index buffer");
        glBindVertexArray(static_cast<GLuint>(previousArray));

        const GLenum error = glGetError();
        require(error == GL_NO_ERROR, op + ": GL error " + std::to_string(error) + " pending");
    }

    Reader& input;
    std::unique_ptr<VertexArray> vertexArray;
    std::unique_ptr<Buffer> buffer;
    std::vector<T> model;
    std::size_t capacity;
    std::size_t attributes;
    double factor = 1.0;
    std::set<GLuint> names;
};

/// How the buffer starts: an empty store of a capacity, or a store holding elements.
struct Start {
    bool fromData;
    std::size_t capacity;
};

Start start(Reader& input) {
    const std::uint8_t b = input.byte();
    return {(b & 1U) != 0, static_cast<std::size_t>(b >> 1)};
}

const std::list<layout::Value> layouts[] = {
    {layout::VEC1},
    {layout::VEC3, layout::VEC2},
    {layout::VEC4},
    {},
};

void vertices(Reader& input, std::size_t layoutIndex) {
    const std::list<layout::Value>& attributes = layouts[layoutIndex];
    const Start how = start(input);
    auto vertexArray = std::make_unique<VertexArray>(false);
    std::unique_ptr<tovra::VerticeBuffer> buffer;
    std::vector<float> model;
    std::size_t capacity = how.capacity;
    if (how.fromData) {
        model = input.elements<float>(how.capacity % 33);
        capacity = model.size();
        buffer = std::make_unique<tovra::VerticeBuffer>(*vertexArray, attributes, model,
                                                        EditMode::DYNAMIC);
    } else {
        buffer = std::make_unique<tovra::VerticeBuffer>(*vertexArray, attributes, capacity,
                                                        EditMode::DYNAMIC);
    }
    Run<tovra::VerticeBuffer, float, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING> run(
        input, std::move(vertexArray), std::move(buffer), std::move(model), capacity,
        attributes.size());
    run.operations();
    run.finish();
}

void indices(Reader& input) {
    const Start how = start(input);
    auto vertexArray = std::make_unique<VertexArray>(false);
    std::unique_ptr<tovra::ElementBuffer> buffer;
    std::vector<unsigned> model;
    std::size_t capacity = how.capacity;
    if (how.fromData) {
        model = input.elements<unsigned>(how.capacity % 33);
        capacity = model.size();
        buffer = std::make_unique<tovra::ElementBuffer>(*vertexArray, model, EditMode::DYNAMIC);
    } else {
        buffer = std::make_unique<tovra::ElementBuffer>(*vertexArray, capacity, EditMode::DYNAMIC);
    }
    Run<tovra::ElementBuffer, unsigned, GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING>
        run(input, std::move(vertexArray), std::move(buffer), std::move(model), capacity, 0);
    run.operations();
    run.finish();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "glfwInit failed: run under xvfb-run\n");
        std::exit(1);
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "tovra fuzzing", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "glfwCreateWindow failed\n");
        std::exit(1);
    }
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "glewInit failed\n");
        std::exit(1);
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader input(data, size);
    const std::uint8_t form = input.byte();
    // Every test starts from the same bindings, whatever the last input left.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if ((form & 1U) == 0)
        vertices(input, (form >> 1) & 3U);
    else
        indices(input);
    return 0;
}
