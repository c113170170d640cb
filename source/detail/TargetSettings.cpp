/*
 * Decides whether a render target can be made as asked, before storage is allocated for it, and
 * guards the bindings that the allocation changes. checkSettings goes through the colours, the
 * depth, the attachment count and the samples and ends with checkSize; the first failure throws. A
 * setting wrong on any driver gives std::invalid_argument, and one that only exceeds this driver's
 * limits gives framebuffer_error. The limits are read from GL, so a context must be current. A
 * StorageBindings object placed around an allocation saves the bindings and restores them when
 * destroyed.
 */
#include "detail/TargetSettings.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include <tovra/framebuffer_error.hpp>

#include "detail/GLQuery.hpp"

namespace tovra::detail {

namespace {

// checkSettings spells these formats out in its message, and those of `depthTargets` too, so a
// change here needs the same change there.
constexpr std::array<GLenum, 4> colourTargets{GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA16F, GL_RGBA32F};
constexpr std::array<GLenum, 4> depthTargets{GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8,
                                             GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32F};

template <typename Formats>
const PixelFormat* listed(const Formats& formats, GLenum format) {
    return std::find(formats.begin(), formats.end(), format) == formats.end() ? nullptr
                                                                              : findFormat(format);
}

/// The most samples the driver offers for a renderbuffer of `format`: GL_MAX_SAMPLES, and
/// where GL can say it (4.2 and later), the highest count listed for the format itself.
GLint maxSamples(GLenum format) {
    GLint limit = integer(GL_MAX_SAMPLES);
    // GLEW leaves the pointer null where the driver lacks the function; GL_MAX_SAMPLES then stands
    // alone.
    if (glGetInternalformativ != nullptr) {
        GLint counts = 0;
        glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &counts);
        // Stays 0 when the format has no sample counts, which makes the limit 0 and so refuses
        // multisampling. With GL_MAX_SAMPLES 8 and a highest count of 4 the result is 4.
        GLint highest = 0;
        // The counts come in descending order: the first is the highest.
        if (counts > 0)
            glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, 1, &highest);
        limit = std::min(limit, highest);
    }
    return limit;
}

} // namespace

const PixelFormat* colourTarget(GLenum format) {
    return listed(colourTargets, format);
}

const PixelFormat* listedColourTarget(GLenum format) {
    const PixelFormat* found = findFormat(format);
    if (found == nullptr || !found->sized)
        return nullptr;
    // GL's required colour-renderable formats: those of image units but the signed normalised
    // ones, and sRGB with alpha.
    const bool snorm = found->kind == FormatKind::normalised &&
                       (found->type == GL_BYTE || found->type == GL_SHORT);
    // sRGB with alpha is no image-unit format, so it is let in by name.
    return (found->image && !snorm) || format == GL_SRGB8_ALPHA8 ? found : nullptr;
}

const PixelFormat* depthTarget(GLenum format) {
    return listed(depthTargets, format);
}

std::string enumName(GLenum value) {
    switch (value) {
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_UNDEFINED:
        return "GL_FRAMEBUFFER_UNDEFINED";
    default:
        return formatName(value);
    }
}

void checkSize(GLuint width, GLuint height, GLsizei samples, bool depthTexture) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0)
        throw std::invalid_argument("FrameBuffer size " + size + ": both sides must be at least 1");
    // Multisampled storage and a depth renderbuffer are renderbuffers; single-sampled colour
    // and a depth texture are textures. Either limit binds when either kind is used.
    const bool renderbuffers = samples > 0 || !depthTexture;
    // With neither samples nor a depth texture both limits apply; with 4 samples and no depth
    // texture the renderbuffer limit alone; with a depth texture and no samples the texture limit
    // alone.
    const bool textures = samples == 0 || depthTexture;
    // Without the cap a side above INT32_MAX, such as 3000000000, would turn negative in the cast
    // and pass both tests below.
    const auto longest = static_cast<GLint>(std::min<GLuint>(std::max(width, height), INT32_MAX));
    if (renderbuffers && longest > integer(GL_MAX_RENDERBUFFER_SIZE))
        throw error::framebuffer_error("FrameBuffer size " + size +
                                       " exceeds GL_MAX_RENDERBUFFER_SIZE " +
                                       std::to_string(integer(GL_MAX_RENDERBUFFER_SIZE)));
    if (textures && longest > integer(GL_MAX_TEXTURE_SIZE))
        throw error::framebuffer_error("FrameBuffer size " + size +
                                       " exceeds GL_MAX_TEXTURE_SIZE " +
                                       std::to_string(integer(GL_MAX_TEXTURE_SIZE)));
}

void checkSettings(GLuint width, GLuint height, const TargetShape& shape) {
    // A list takes the wider set of listedColourTarget, a single `colour` just the four of
    // colourTarget. An empty list passes the loop and means a depth-only target.
    if (shape.colours != nullptr) {
        for (std::size_t i = 0; i < shape.colours->size(); ++i)
            if (listedColourTarget((*shape.colours)[i]) == nullptr)
                throw std::invalid_argument("FrameBuffer colours[" + std::to_string(i) + "] " +
                                            enumName((*shape.colours)[i]) +
                                            " is not a colour-renderable sized format");
    } else if (colourTarget(shape.colour) == nullptr)
        throw std::invalid_argument("FrameBuffer colour " + enumName(shape.colour) +
                                    " is not GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA16F or GL_RGBA32F");
    if (depthTarget(shape.depth) == nullptr)
        throw std::invalid_argument("FrameBuffer depth " + enumName(shape.depth) +
                                    " is not GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8, "
                                    "GL_DEPTH_COMPONENT24 or GL_DEPTH_COMPONENT32F");
    const auto count = shape.colours != nullptr ? static_cast<GLsizei>(shape.colours->size())
                                                : shape.colourAttachments;
    if (shape.colours == nullptr && shape.colourAttachments < 1)
        throw std::invalid_argument("FrameBuffer colourAttachments " +
                                    std::to_string(shape.colourAttachments) + " is not at least 1");
    // A shader output needs both an attachment and a draw buffer, so the smaller limit counts: 16
    // attachments with 8 draw buffers allow 8.
    const GLint attachments =
        std::min(integer(GL_MAX_COLOR_ATTACHMENTS), integer(GL_MAX_DRAW_BUFFERS));
    if (count > attachments)
        throw error::framebuffer_error(
            std::string("FrameBuffer ") +
            (shape.colours != nullptr ? "colours: " : "colourAttachments ") +
            std::to_string(count) + " exceed the " + std::to_string(attachments) +
            " of this driver (GL_MAX_COLOR_ATTACHMENTS and "
            "GL_MAX_DRAW_BUFFERS)");
    if (shape.samples < 0)
        throw std::invalid_argument("FrameBuffer samples " + std::to_string(shape.samples) +
                                    " is negative");
    if (shape.samples > 0 && shape.depthTexture)
        throw std::invalid_argument(
            "FrameBuffer depthTexture with samples " + std::to_string(shape.samples) +
            ": a multisampled depth cannot be a sampleable texture; blit it into a "
            "single-sampled target with depthTexture");
    if (shape.samples > 0) {
        // INT32_MAX is the neutral start for the minimum over the list; with an empty list it
        // stays, and the depth format alone sets the limit.
        GLint colourLimit = shape.colours == nullptr ? maxSamples(shape.colour) : INT32_MAX;
        if (shape.colours != nullptr)
            for (const GLenum colour : *shape.colours)
                colourLimit = std::min(colourLimit, maxSamples(colour));
        const GLint depthLimit = maxSamples(shape.depth);
        // Colour and depth must share one sample count to form a complete framebuffer, so the
        // lower of the two limits rules.
        if (shape.samples > colourLimit || shape.samples > depthLimit)
            throw error::framebuffer_error(
                "FrameBuffer samples " + std::to_string(shape.samples) + " exceed the " +
                std::to_string(std::min(colourLimit, depthLimit)) + " this driver offers for " +
                (shape.colours != nullptr ? std::string("its colours") : enumName(shape.colour)) +
                " with " + enumName(shape.depth) + " (GL_MAX_SAMPLES " +
                std::to_string(integer(GL_MAX_SAMPLES)) + ")");
    }
    checkSize(width, height, shape.samples, shape.depthTexture);
}

// The initialisers read the three bindings before the body unbinds the buffer; the other way round
// the saved value would be 0.
StorageBindings::StorageBindings()
    : texture(integer(GL_TEXTURE_BINDING_2D))
    , renderbuffer(integer(GL_RENDERBUFFER_BINDING))
    , unpackBuffer(integer(GL_PIXEL_UNPACK_BUFFER_BINDING)) {
    // With an unpack buffer bound, GL takes a null data pointer as offset 0 into that buffer, not
    // as "no data".
    if (unpackBuffer != 0)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

StorageBindings::~StorageBindings() {
    // The texture goes to the unit active now, so code in this object's lifetime must leave the
    // active unit as it was, or switch back.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    if (unpackBuffer != 0)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
}

} // namespace tovra::detail
