/*
 * Checks a barrier mask in full before it reaches GL: first its bits, then the feature it needs.
 */
#include <GL/glew.h>

#include <sstream>
#include <stdexcept>

#include <tovra/memoryBarrier.hpp>

#include "detail/Capability.hpp"

namespace tovra {

namespace {

// `GL_ALL_BARRIER_BITS` sets bits beyond this union too, so `memoryBarrier` has to let it through
// by a comparison of its own.
constexpr GLbitfield everyBarrier =
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_ELEMENT_ARRAY_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT |
    GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_COMMAND_BARRIER_BIT |
    GL_PIXEL_BUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT |
    GL_FRAMEBUFFER_BARRIER_BIT | GL_TRANSFORM_FEEDBACK_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT |
    GL_SHADER_STORAGE_BARRIER_BIT | GL_CLIENT_MAPPED_BUFFER_BARRIER_BIT |
    GL_QUERY_BUFFER_BARRIER_BIT;

} // namespace

void memoryBarrier(GLbitfield barriers) {
    if (barriers != GL_ALL_BARRIER_BITS && (barriers & ~everyBarrier) != 0) {
        std::ostringstream text;
        text << "Cannot make the memory barrier 0x" << std::hex << barriers << ": the bits 0x"
             << (barriers & ~everyBarrier) << " are no *_BARRIER_BIT.";
        throw std::invalid_argument(text.str());
    }
    // An empty mask asks for no ordering, so it returns before the feature is required; a mask
    // with unknown bits has thrown by then.
    if (barriers == 0)
        return;
    detail::requireFeature(detail::barrierFeature);
    glMemoryBarrier(barriers);
}

} // namespace tovra
