/*
 * Maps and unmaps buffer stores, words the messages for failed allocations, and builds the larger
 * store a buffer moves to when it grows. Growing copies the old contents into a new GL buffer,
 * leaving a gap for the inserted bytes, and uploads those into the gap. The old buffer is only
 * read, so a failure at any step leaves its contents as they were.
 */
#include "detail/BufferStore.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "detail/GLName.hpp"

namespace tovra::detail {

namespace {

/// GL's name of an error code, for messages.
std::string errorName(GLenum error) {
    static constexpr std::pair<GLenum, const char*> names[] = {
        {GL_INVALID_ENUM, "GL_INVALID_ENUM"},           {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
        {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"}, {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
        {GL_CONTEXT_LOST, "GL_CONTEXT_LOST"},
    };
    const auto* found = std::find_if(std::begin(names), std::end(names),
                                     [error](const auto& entry) { return entry.first == error; });
    // A code outside the table is given as its number.
    return found != std::end(names) ? found->second : "GL error " + std::to_string(error);
}

} // namespace

// The buffer must already be bound to target; name serves only the message.
void* mapStore(GLenum target, GLenum access, GLuint name) {
    void* store = glMapBuffer(target, access);
    if (store == nullptr)
        throw std::runtime_error(
            "Cannot map the store of buffer " + std::to_string(name) +
            (access == GL_READ_ONLY ? " for reading." : " for reading and writing."));
    return store;
}

void unmapStore(GLenum target, GLuint name) {
    if (glUnmapBuffer(target) == GL_FALSE)
        throw std::runtime_error("The store of buffer " + std::to_string(name) +
                                 " was lost while mapped (glUnmapBuffer gave GL_FALSE); its "
                                 "contents are undefined.");
}

std::string allocationMessage(std::size_t bytes, GLuint name, std::size_t elements) {
    return "Cannot allocate " + std::to_string(bytes) + " bytes for buffer " +
           std::to_string(name) + "; it keeps its " + std::to_string(elements) + " elements.";
}

std::string lengthMessage(std::size_t elements, GLuint name) {
    return "Cannot make a store of " + std::to_string(elements) + " elements for buffer " +
           std::to_string(name) + ": its size in bytes does not fit in a GLsizeiptr.";
}

// Returns a new buffer that the caller then owns, and does not delete the old one. Sizes and
// positions are in bytes, except elements, which is used only in messages. The copy-read and
// copy-write bindings are 0 afterwards, whatever they were before.
GLuint grownStore(const Growth& growth) {
    // GL copies nothing out of a mapped store; a mapping someone else holds is theirs to end.
    if (growth.held > 0) {
        GLint mapped = GL_FALSE;
        // This binding also serves the copies further down, which read from GL_COPY_READ_BUFFER.
        glBindBuffer(GL_COPY_READ_BUFFER, growth.old);
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_MAPPED, &mapped);
        if (mapped != GL_FALSE) {
            glBindBuffer(GL_COPY_READ_BUFFER, 0);
            throw std::runtime_error("Cannot grow buffer " + std::to_string(growth.old) +
                                     ": its store is mapped, and a mapped store cannot be "
                                     "copied.");
        }
    }

    GLuint store = 0;
    glGenBuffers(1, &store);
    if (store == 0) {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        requireName(store, growth.kind, "glGenBuffers");
    }
    // Undoes the work so far before a throw; without it the new name would leak.
    const auto abandon = [&store] {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        glDeleteBuffers(1, &store);
    };
    const auto bytes = static_cast<GLsizeiptr>(growth.room);
    glBindBuffer(GL_COPY_WRITE_BUFFER, store);
    glBufferData(GL_COPY_WRITE_BUFFER, bytes, nullptr, growth.usage);
    // GL's own record of the store, not glGetError: the error, if any, stays the caller's.
    GLint64 made = -1;
    // The initial -1 differs from any valid size, so a query that writes nothing counts as a
    // failed allocation.
    glGetBufferParameteri64v(GL_COPY_WRITE_BUFFER, GL_BUFFER_SIZE, &made);
    if (made != static_cast<GLint64>(bytes)) {
        abandon();
        throw std::runtime_error(allocationMessage(growth.room, growth.old, growth.elements));
    }

    const auto offset = [](std::size_t at) {
        return static_cast<GLintptr>(at);
    };
    // The old bytes are copied in two parts around the insertion point. With 100 bytes held and 20
    // inserted at 40, bytes 0 to 39 keep their place, 40 to 99 move to 60 to 119, and the new data
    // fills 40 to 59. Inserting at 0 skips the first copy and inserting at the end skips the
    // second.
    if (growth.held > 0) {
        if (growth.at > 0)
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, offset(growth.at));
        if (growth.held > growth.at)
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, offset(growth.at),
                                offset(growth.at + growth.inserted),
                                offset(growth.held - growth.at));
    }
    if (growth.inserted > 0)
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset(growth.at), offset(growth.inserted),
                        growth.data);
    // A copy or an upload GL could not make (out of memory) leaves only its error behind, and
    // the new store with undefined contents: the old store is kept unless GL reports none.
    if (growth.held + growth.inserted > 0) {
        // This also catches a room smaller than held plus inserted, since GL rejects a copy or
        // upload that runs past the end of the store.
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            abandon();
            throw std::runtime_error("Cannot fill a new store of " + std::to_string(growth.room) +
                                     " bytes for buffer " + std::to_string(growth.old) +
                                     " (GL gave " + errorName(error) + "); it keeps its " +
                                     std::to_string(growth.elements) + " elements.");
        }
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return store;
}

} // namespace tovra::detail
