/*
 * Implements a render target: a GL framebuffer with colour and depth storage, and the ways to
 * resize it, blit it, clear it and read it back. The constructor attaches colour, then depth, and
 * verifies the result; resize specifies new storage for the same objects. Two fields steer the
 * rest: kind holds the settings, and formats has one entry per colour attachment. Blits and reads
 * check their arguments against these before they touch the framebuffer. An id of 0 marks a
 * moved-from object.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/framebuffer_error.hpp>

#include "detail/Blit.hpp"
#include "detail/GLName.hpp"
#include "detail/GLQuery.hpp"
#include "detail/Hex.hpp"
#include "detail/Label.hpp"
#include "detail/PackRead.hpp"
#include "detail/PixelFormat.hpp"
#include "detail/PixelPack.hpp"
#include "detail/Renderbuffer.hpp"
#include "detail/TargetSettings.hpp"

namespace tovra {

namespace {

// The bits a blit mask may contain; blitOnto rejects a mask with any other bit.
constexpr GLbitfield blitBits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

/// What the two-size constructor makes: an unsized GL_RGB colour texture and a
/// GL_DEPTH24_STENCIL8 renderbuffer.
const FrameBuffer::Settings plainSettings{GL_RGB, 0, false, GL_DEPTH24_STENCIL8, 1, std::nullopt};

GLsizei side(GLuint value) {
    return static_cast<GLsizei>(value);
}

GLenum colourAttachment(GLsizei index) {
    // GL numbers the colour attachments consecutively, so index 2 gives GL_COLOR_ATTACHMENT2.
    return static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + index);
}

std::string attachmentName(GLenum attachment) {
    switch (attachment) {
    case GL_DEPTH_ATTACHMENT:
        return "GL_DEPTH_ATTACHMENT";
    case GL_DEPTH_STENCIL_ATTACHMENT:
        return "GL_DEPTH_STENCIL_ATTACHMENT";
    default:
        // Whatever is not one of the two depth attachments is taken for a colour one, since the
        // number is a plain difference.
        return "GL_COLOR_ATTACHMENT" + std::to_string(attachment - GL_COLOR_ATTACHMENT0);
    }
}

/// A target's settings as messages name them: "colour GL_RGBA8, samples 0, depth
/// GL_DEPTH24_STENCIL8 renderbuffer", or "colours {GL_RGBA16F, GL_R32UI}, ..." when listed.
std::string describe(const FrameBuffer::Settings& settings) {
    std::string colour = "colour " + detail::enumName(settings.colour);
    if (settings.colours) {
        colour = "colours {";
        for (std::size_t i = 0; i < settings.colours->size(); ++i)
            colour += (i == 0 ? "" : ", ") + detail::enumName((*settings.colours)[i]);
        colour += "}";
    }
    return colour + ", samples " + std::to_string(settings.samples) + ", depth " +
           detail::enumName(settings.depth) +
           (settings.depthTexture ? " texture" : " renderbuffer");
}

/// Whether a target's colour is the unsized format of the two-size constructor.
bool unsized(GLenum colour) {
    return !detail::findFormat(colour)->sized;
}

/// The sampling state of a target's sized texture, set on the bound one: one level, `filter`
/// both ways, the edges clamped.
void targetSampling(GLint filter) {
    // The default minifying filter expects mipmaps, and a texture without them would be
    // incomplete. Limiting it to level 0 and setting a filter without mipmaps makes a single level
    // enough.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

/// Binds `texture` to GL_TEXTURE_2D and gives level 0 `format` storage of width × height
/// without contents; false when GL did not make it at that size (its own record of the size
/// says so without taking the caller's GL errors).
bool allocate(const Texture& texture, const detail::PixelFormat& format, GLsizei width,
              GLsizei height) {
    glBindTexture(GL_TEXTURE_2D, texture.identifier());
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.value), width, height, 0,
                 format.pixelFormat, format.type, nullptr);
    // These stay 0 if GL does not answer, so a failed query also counts as storage that was not
    // made.
    GLint madeWidth = 0;
    GLint madeHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &madeHeight);
    return madeWidth == width && madeHeight == height;
}

} // namespace

// Passes false for checked: the fixed settings skip detail::checkSettings.
FrameBuffer::FrameBuffer(GLuint width, GLuint height)
    : FrameBuffer(width, height, plainSettings, false) {}

FrameBuffer::FrameBuffer(GLuint width, GLuint height, const Settings& settings)
    : FrameBuffer(width, height, settings, true) {}

// Both public constructors end here. The steps depend on their order: formats first, as makeColour
// reads it, then the framebuffer, its colour and its depth, and last the checks, which query the
// framebuffer while it is still bound.
FrameBuffer::FrameBuffer(GLuint width, GLuint height, const Settings& settings, bool checked)
    : kind(settings)
    , frameWidth(width)
    , frameHeight(height) {
    if (checked)
        detail::checkSettings(width, height,
                              {settings.colour, settings.samples, settings.depthTexture,
                               settings.depth, settings.colourAttachments,
                               settings.colours ? &*settings.colours : nullptr});
    // One format per colour attachment: the list if there is one, otherwise the single colour
    // repeated. Three attachments of GL_RGBA8 give three equal entries, and none gives an empty
    // vector, which marks a depth-only target. The max keeps a negative count from turning into a
    // huge size.
    formats =
        settings.colours
            ? *settings.colours
            : std::vector<GLenum>(static_cast<std::size_t>(std::max(settings.colourAttachments, 0)),
                                  settings.colour);
    // The two-size target leaves its storage bound and reports failure in words of its own.
    const bool plain = unsized(settings.colour);
    // Kept so that a failed construction can bind the caller's framebuffer again. The two-size
    // target does not ask and falls back to 0.
    const GLint previous = plain ? 0 : detail::integer(GL_FRAMEBUFFER_BINDING);
    try {
        // Stays empty for the two-size target. Otherwise it lives until the end of the try block,
        // so it covers the making of all colour and depth storage.
        std::optional<detail::StorageBindings> bindings;
        if (!plain)
            bindings.emplace();
        glGenFramebuffers(1, &id);
        detail::requireName(id, "FrameBuffer", "glGenFramebuffers");
        glBindFramebuffer(GL_FRAMEBUFFER, id);
        if (settings.samples > 0 || formats.empty()) {
            // A multisampled or depth-only target has no colour texture: the name the member
            // made goes.
            const Texture unused = std::move(colour);
        }
        for (GLsizei i = 0; i < attachments(); ++i)
            makeColour(i);
        // A new framebuffer object draws to attachment 0 only. Further attachments have to be
        // listed, with draw buffer i set to attachment i; clearAttachment relies on this match.
        if (attachments() > 1) {
            std::vector<GLenum> buffers(formats.size());
            for (std::size_t i = 0; i < buffers.size(); ++i)
                buffers[i] = colourAttachment(static_cast<GLsizei>(i));
            glDrawBuffers(attachments(), buffers.data());
        } else if (formats.empty()) {
            // Without colour, the default draw and read buffers would name an attachment that does
            // not exist, which can make the framebuffer incomplete on some GL versions.
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
        makeDepth();
    } catch (const detail::missing_name&) {
        // The destructor does not run for a failed construction: the names made so far go
        // here, the textures with their members.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        release();
        throw;
    }
    // GL may refuse an attachment and still call the rest complete (a target without colour,
    // or without depth, can be): what is attached is read back.
    const GLenum missing = missingAttachment();
    if (plain) {
        // usable binds the framebuffer again for its test, so a two-size target is bound when its
        // constructor returns, while one that lacks an attachment leaves 0 bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (missing != GL_NONE || !usable()) {
            release();
            throw std::runtime_error("Incomplete FrameBuffer.");
        }
        return;
    }
    // Queries the framebuffer that is still bound from above. A missing attachment is reported
    // ahead of the status, since the status alone may say complete.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (missing != GL_NONE || status != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        release();
        throw error::framebuffer_error("FrameBuffer " + describe(settings) + ": incomplete (" +
                                       (missing != GL_NONE
                                            ? attachmentName(missing) + " is not attached"
                                            : detail::enumName(status)) +
                                       ")");
    }
}

// Returns the first attachment whose object is not the one this target made, or GL_NONE. It
// queries whatever is bound to GL_FRAMEBUFFER, so this framebuffer has to be bound when it runs.
GLenum FrameBuffer::missingAttachment() const {
    const auto holds = [](GLenum attachment, GLuint name) {
        // Stays 0 if GL rejects the query, and so does not match the name of an existing object.
        GLint attached = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
        return static_cast<GLuint>(attached) == name;
    };
    for (GLsizei i = 0; i < attachments(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Attachment 0 of a single-sampled target is the member colour and the others are in
        // moreColours, shifted by one: attachment 2 is moreColours[1]. A multisampled target keeps
        // them all in colourBuffers under their own index.
        const GLuint name = kind.samples > 0 ? colourBuffers[index].name()
                            : i == 0         ? colour.identifier()
                                             : moreColours[index - 1].identifier();
        if (!holds(colourAttachment(i), name))
            return colourAttachment(i);
    }
    // A depth-and-stencil object is read back at the depth attachment, which holds it too.
    const GLuint depth =
        depthTextureObject ? depthTextureObject->identifier() : depthBuffers.front().name();
    if (!holds(GL_DEPTH_ATTACHMENT, depth))
        return detail::depthAttachment(*detail::findFormat(kind.depth));
    return GL_NONE;
}

// Appends to colourBuffers or moreColours, so it has to be called once per attachment with rising
// indices; otherwise positions and attachment numbers would no longer agree.
void FrameBuffer::makeColour(GLsizei index) {
    const GLenum attachment = colourAttachment(index);
    if (kind.samples > 0) {
        colourBuffers.push_back(detail::Renderbuffer::make("FrameBuffer"));
        colourBuffers.back().allocate(formats[static_cast<std::size_t>(index)], kind.samples,
                                      side(frameWidth), side(frameHeight));
        colourBuffers.back().attach(attachment);
        return;
    }
    // The reference points into the vector and holds only until the next emplace_back, so it must
    // not outlive this call.
    Texture& texture = index == 0 ? colour : moreColours.emplace_back(0, GL_TEXTURE_2D);
    const detail::PixelFormat& format =
        *detail::findFormat(formats[static_cast<std::size_t>(index)]);
    if (!format.sized) {
        // The order of the handlers matters. A missing name has to reach the constructor, whose
        // own handler cleans up, while a failed image is swallowed here and shows up later as an
        // incomplete framebuffer.
        try {
            texture.store(side(frameWidth), side(frameHeight), nullptr, format.value);
        } catch (const detail::missing_name&) {
            throw;
        } catch (const std::runtime_error&) {
            // GL could not make the colour image (a size beyond its limits, no memory): the
            // texture keeps its empty name, which leaves the frame buffer incomplete, and the
            // completeness check reports it as every other failure of these steps.
        }
        texture.setSmoothing(false);
        texture.setWraping(Texture::Wraping::CLAMP_TO_EDGE, 3);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture.identifier());
        // GL filters no integer format: such a texture would sample as zeros.
        targetSampling(detail::integerFormat(format) ? GL_NEAREST : GL_LINEAR);
        // Storage GL could not make leaves its attachment incomplete, which the completeness
        // check reports.
        static_cast<void>(allocate(texture, format, side(frameWidth), side(frameHeight)));
        // allocate talks to GL directly, so the texture's own record of its format has to be set
        // here.
        texture.stored = format.value;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.identifier(), 0);
}

// Fills exactly one of depthTextureObject and depthBuffers. missingAttachment and attachOwnDepth
// depend on that: without a texture they take depthBuffers.front() unasked.
void FrameBuffer::makeDepth() {
    const detail::PixelFormat& format = *detail::findFormat(kind.depth);
    const GLenum attachment = detail::depthAttachment(format);
    if (kind.depthTexture) {
        depthTextureObject.emplace(0, GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, depthTextureObject->identifier());
        targetSampling(GL_NEAREST);
        // With comparison off, sampling returns the stored depth and not the result of a shadow
        // test.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        static_cast<void>(
            allocate(*depthTextureObject, format, side(frameWidth), side(frameHeight)));
        // Set by hand for the same reason as in makeColour: the storage was made without the
        // texture's own methods.
        depthTextureObject->stored = format.value;
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D,
                               depthTextureObject->identifier(), 0);
        return;
    }
    // Without it the frame buffer would count as complete, with no depth or stencil: a name
    // of 0 throws.
    depthBuffers.push_back(detail::Renderbuffer::make("FrameBuffer"));
    depthBuffers.back().allocate(format.value, kind.samples, side(frameWidth), side(frameHeight));
    depthBuffers.back().attach(attachment);
}

FrameBuffer::~FrameBuffer() {
    release();
}

// Takes over all GL objects and copies the settings and sizes, so a moved-from target still knows
// its size and only its id of 0 tells it apart. The exchanges are deliberate: an optional that is
// merely moved from stays engaged, whereas here the source ends up empty.
FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept
    : Buffer()
    , id(std::exchange(other.id, 0))
    , madeIn(other.madeIn)
    , colour(std::move(other.colour))
    , moreColours(std::exchange(other.moreColours, {}))
    , colourBuffers(std::exchange(other.colourBuffers, {}))
    , depthBuffers(std::exchange(other.depthBuffers, {}))
    , depthTextureObject(std::exchange(other.depthTextureObject, std::nullopt))
    , kind(other.kind)
    , formats(other.formats)
    , frameWidth(other.frameWidth)
    , frameHeight(other.frameHeight)
    , depthLayerAttached(other.depthLayerAttached)
    , labelText(std::move(other.labelText)) {}

FrameBuffer& FrameBuffer::operator=(FrameBuffer&& other) noexcept {
    if (this != &other) {
        // Frees this target's own objects before their names are overwritten.
        release();
        id = std::exchange(other.id, 0);
        madeIn = other.madeIn;
        colour = std::move(other.colour);
        moreColours = std::exchange(other.moreColours, {});
        colourBuffers = std::exchange(other.colourBuffers, {});
        depthBuffers = std::exchange(other.depthBuffers, {});
        depthTextureObject = std::exchange(other.depthTextureObject, std::nullopt);
        kind = other.kind;
        formats = other.formats;
        frameWidth = other.frameWidth;
        frameHeight = other.frameHeight;
        depthLayerAttached = other.depthLayerAttached;
        labelText = std::move(other.labelText);
    }
    return *this;
}

// Shared by the destructor, move assignment and failed construction. Clearing the containers
// destroys the renderbuffers and textures in them; the member colour is not touched here and goes
// with the object or is replaced by the assignment.
void FrameBuffer::release() noexcept {
    // The depth renderbuffer first, then the framebuffer, then the rest.
    depthBuffers.clear();
    madeIn.release(GL_FRAMEBUFFER, id);
    id = 0;
    colourBuffers.clear();
    moreColours.clear();
    depthTextureObject.reset();
}

// Names the framebuffer and derives names for its parts. The label "shadow" gives "shadow colour",
// "shadow colour 1" for the second attachment, and "shadow depth" or "shadow depth-stencil". An
// empty text gives every part an empty label, not just a suffix.
void FrameBuffer::label(std::string_view text) {
    labelText = text;
    const auto named = [&](GLsizei attachment, const char* suffix) {
        if (labelText.empty())
            return std::string();
        return attachment == 0 ? labelText + suffix
                               : labelText + suffix + " " + std::to_string(attachment);
    };
    const bool stencil = detail::findFormat(kind.depth)->kind == detail::FormatKind::depthStencil;
    const char* const depthName = stencil ? " depth-stencil" : " depth";
    detail::applyLabel(GL_FRAMEBUFFER, id, labelText);
    for (const detail::Renderbuffer& depth : depthBuffers)
        detail::applyLabel(GL_RENDERBUFFER, depth.name(), named(0, depthName));
    if (id != 0)
        colour.label(named(0, " colour"));
    // The storage of the other kinds of target: the same names, by attachment.
    for (std::size_t i = 0; i < colourBuffers.size(); ++i)
        detail::applyLabel(GL_RENDERBUFFER, colourBuffers[i].name(),
                           named(static_cast<GLsizei>(i), " colour"));
    for (std::size_t i = 0; i < moreColours.size(); ++i)
        moreColours[i].label(named(static_cast<GLsizei>(i + 1), " colour"));
    if (depthTextureObject)
        depthTextureObject->label(named(0, depthName));
}

void FrameBuffer::bind() const {
    // A moved-from target leaves the current binding alone, where binding its id of 0 would select
    // the default framebuffer.
    if (id != 0)
        glBindFramebuffer(GL_FRAMEBUFFER, id);
}

void FrameBuffer::unbind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Has a side effect: the framebuffer stays bound to GL_FRAMEBUFFER after the test.
bool FrameBuffer::usable() const {
    if (id == 0)
        return false;
    // Through the virtual call, so that a derived frame buffer's binding is the one tested;
    // from the constructor it is this class's own.
    bind(); // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall)
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void FrameBuffer::BindDefaultFrameBuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Gives every colour and depth object storage of the current frameWidth and frameHeight. The
// objects keep their names, so attachments and references to the textures remain valid. Returns
// false if GL did not make all of it.
bool FrameBuffer::specifyStorage() {
    const auto width = side(frameWidth);
    const auto height = side(frameHeight);
    bool made = true;
    // Runs only for multisampled targets, since single-sampled ones have no colour renderbuffers.
    for (std::size_t i = 0; i < colourBuffers.size(); ++i) {
        colourBuffers[i].allocate(formats[i], kind.samples, width, height);
        // The call stands before && made here and below, so that each object is respecified even
        // after an earlier one has failed; the other way round the short circuit would skip it.
        made = detail::Renderbuffer::madeAt(width, height) && made;
    }
    if (kind.samples == 0 && !formats.empty()) {
        const detail::PixelFormat& format = *detail::findFormat(formats[0]);
        made = allocate(colour, format, width, height) && made;
        // The two-size constructor's texture: unsized, with a mipmap chain.
        if (!format.sized)
            glGenerateMipmap(GL_TEXTURE_2D);
        // moreColours starts at attachment 1, hence formats[i + 1].
        for (std::size_t i = 0; i < moreColours.size(); ++i)
            made = allocate(moreColours[i], *detail::findFormat(formats[i + 1]), width, height) &&
                   made;
    }
    const detail::PixelFormat& depth = *detail::findFormat(kind.depth);
    if (depthTextureObject)
        made = allocate(*depthTextureObject, depth, width, height) && made;
    // Empty when the depth is a texture, so just one of the two depth branches does any work.
    for (const detail::Renderbuffer& buffer : depthBuffers) {
        buffer.allocate(depth.value, kind.samples, width, height);
        made = detail::Renderbuffer::madeAt(width, height) && made;
    }
    return made;
}

const Texture& FrameBuffer::texture() const {
    return texture(0);
}

// The other texture overloads end up here, so the check for multisampling and the range check
// exist once.
const Texture& FrameBuffer::texture(GLsizei attachment) const {
    if (kind.samples > 0)
        throw std::logic_error("FrameBuffer::texture: a multisampled target has no colour "
                               "texture; blitTo a single-sampled one and sample its texture");
    if (attachment < 0 || attachment >= attachments())
        throw std::out_of_range("FrameBuffer::texture: colour attachment " +
                                std::to_string(attachment) + " of a target of " +
                                std::to_string(attachments()));
    return attachment == 0 ? colour : moreColours[static_cast<std::size_t>(attachment - 1)];
}

Texture& FrameBuffer::texture() {
    return texture(0);
}

Texture& FrameBuffer::texture(GLsizei attachment) {
    // Reuses the checks of the const overload. Casting const away again is valid because this
    // overload is only called on a non-const object.
    return const_cast<Texture&>(std::as_const(*this).texture(attachment));
}

Texture& FrameBuffer::depthTexture() {
    return const_cast<Texture&>(std::as_const(*this).depthTexture());
}

const Texture& FrameBuffer::depthTexture() const {
    if (!depthTextureObject)
        throw std::logic_error("FrameBuffer::depthTexture: this target's depth is a "
                               "renderbuffer; make it with Settings::depthTexture");
    return *depthTextureObject;
}

// Replaces the target's own depth with one layer of a depth array, for instance to render one
// shadow map per layer. All arguments are checked before the first GL call, so a rejected layer
// leaves the attachment unchanged. The own depth storage is kept, and attachOwnDepth brings it
// back.
void FrameBuffer::attachDepthLayer(const Texture& depthArray, GLint layer) {
    if (id == 0)
        throw std::logic_error("FrameBuffer::attachDepthLayer: the frame buffer was moved from");
    const std::string where = "FrameBuffer::attachDepthLayer: layer " + std::to_string(layer) +
                              " of texture " + std::to_string(depthArray.identifier());
    if (kind.samples > 0)
        throw std::invalid_argument(where + ": this target is multisampled");
    // An immutable depth of 0 means that the array has had no layers allocated.
    if (depthArray.target != GL_TEXTURE_2D_ARRAY || depthArray.immutable.depth == 0)
        throw std::invalid_argument(where + ": it is not an allocated GL_TEXTURE_2D_ARRAY");
    if (depthArray.stored != kind.depth)
        throw std::invalid_argument(where + ": its format is " +
                                    detail::formatName(depthArray.stored) + ", the target's " +
                                    detail::formatName(kind.depth));
    // std::cmp_not_equal compares the values themselves, even where the two types differ in
    // signedness.
    if (std::cmp_not_equal(depthArray.immutable.width, frameWidth) ||
        std::cmp_not_equal(depthArray.immutable.height, frameHeight))
        throw std::invalid_argument(
            where + ": it is " + std::to_string(depthArray.immutable.width) + " x " +
            std::to_string(depthArray.immutable.height) + ", the target " +
            std::to_string(frameWidth) + " x " + std::to_string(frameHeight));
    // An array of 4 layers accepts 0 to 3.
    if (layer < 0 || layer >= depthArray.immutable.depth)
        throw std::out_of_range(where + ": it has " + std::to_string(depthArray.immutable.depth) +
                                " layers");
    const detail::FramebufferBinding binding(GL_DRAW_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING, id);
    glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER,
                              detail::depthAttachment(*detail::findFormat(kind.depth)),
                              depthArray.identifier(), 0, layer);
    // Set only after the attachment, so that attachOwnDepth knows there is something to undo.
    depthLayerAttached = true;
}

void FrameBuffer::attachOwnDepth() {
    // Reads and clears the flag in one step. Without an attached layer the call makes no GL calls,
    // so resize can make it unconditionally.
    if (!std::exchange(depthLayerAttached, false))
        return;
    const detail::FramebufferBinding binding(GL_DRAW_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING, id);
    const GLenum attachment = detail::depthAttachment(*detail::findFormat(kind.depth));
    if (depthTextureObject)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D,
                               depthTextureObject->identifier(), 0);
    else
        depthBuffers.front().attach(attachment);
}

// Changes the size in place. The arguments are checked first; after that a failure in GL tries to
// restore the old size, and the exception says whether this worked. The contents are lost either
// way.
void FrameBuffer::resize(GLuint width, GLuint height) {
    if (id == 0)
        throw std::logic_error("FrameBuffer::resize: the frame buffer was moved from");
    // Without a context every limit reads 0, which would be reported as the size's fault.
    if (detail::integer(GL_MAX_TEXTURE_SIZE) == 0)
        throw std::runtime_error("FrameBuffer::resize to " + std::to_string(width) + " x " +
                                 std::to_string(height) +
                                 ": no current OpenGL context on this thread?");
    detail::checkSize(width, height, kind.samples, kind.depthTexture);
    const detail::StorageBindings bindings;
    // The members change before the storage is made because specifyStorage takes its size from
    // them.
    const GLuint oldWidth = std::exchange(frameWidth, width);
    const GLuint oldHeight = std::exchange(frameHeight, height);
    // A layer attached from outside keeps its old size and would no longer match the resized
    // colour, so the target's own depth returns first.
    attachOwnDepth();
    if (specifyStorage())
        return;
    // GL did not make all of it (out of memory): the old size back, as far as GL allows.
    frameWidth = oldWidth;
    frameHeight = oldHeight;
    // Uses the restored members. The result only selects the wording: the old size with undefined
    // contents, or a target that is incomplete until a later resize succeeds.
    const bool restored = specifyStorage();
    throw error::framebuffer_error(
        "FrameBuffer::resize: GL could not make the storage of " + std::to_string(width) + " x " +
        std::to_string(height) +
        (restored ? "; the target keeps its size " : "; nor that of its size ") +
        std::to_string(oldWidth) + " x " + std::to_string(oldHeight) +
        (restored ? ", contents undefined" : " again: it is incomplete until a resize succeeds"));
}

// Checks what depends on both targets, such as sizes, samples and formats, then leaves the
// remaining checks and the copy to blitOnto.
void FrameBuffer::blitTo(FrameBuffer& target, GLbitfield mask, GLenum filter) const {
    if (target.id == 0)
        throw std::logic_error("FrameBuffer::blitTo: the target was moved from");
    const bool sameSize = target.frameWidth == frameWidth && target.frameHeight == frameHeight;
    // Resolving samples cannot scale, so the sizes must be equal; a single-sampled source may be
    // stretched.
    if (kind.samples > 0 && (!sameSize || target.kind.samples != 0))
        throw std::invalid_argument(
            "FrameBuffer::blitTo: a target of " + std::to_string(kind.samples) +
            " samples resolves only into a single-sampled one of its own size " +
            std::to_string(frameWidth) + " x " + std::to_string(frameHeight) + ", not " +
            std::to_string(target.frameWidth) + " x " + std::to_string(target.frameHeight) +
            " with " + std::to_string(target.kind.samples) + " samples");
    // Looks only at the bits asked for, so a pure colour blit works between targets of different
    // depth formats.
    if ((mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0 &&
        target.kind.depth != kind.depth)
        throw std::invalid_argument("FrameBuffer::blitTo: depth and stencil copy only between "
                                    "equal depth formats, not " +
                                    detail::enumName(kind.depth) + " and " +
                                    detail::enumName(target.kind.depth));
    // What GL itself refuses with GL_INVALID_OPERATION, refused before any GL call.
    const auto refuse = [&](const std::string& why) {
        throw error::framebuffer_error(
            "FrameBuffer::blitTo: " + why + ": from " + describe(kind) + ", " +
            std::to_string(frameWidth) + " x " + std::to_string(frameHeight) + " onto " +
            describe(target.kind) + ", " + std::to_string(target.frameWidth) + " x " +
            std::to_string(target.frameHeight));
    };
    if (target.kind.samples > 0)
        refuse("GL blits onto single-sampled targets only");
    if ((mask & GL_COLOR_BUFFER_BIT) != 0 && !formats.empty()) {
        const auto integers = [](GLenum value) {
            // Every format that is not an integer one is reported as normalised, so fixed-point
            // and floating-point colours count as compatible with each other, while signed and
            // unsigned integers stay distinct.
            const detail::PixelFormat& format = *detail::findFormat(value);
            return detail::integerFormat(format) ? format.kind : detail::FormatKind::normalised;
        };
        // Attachment i onto attachment i, or a lone attachment onto every one of the other.
        const std::size_t pairs = std::min(formats.size(), target.formats.size());
        // Two attachments onto three check 2 pairs, and one onto four checks that one against all
        // 4. Three onto one check only the first, and a target without colour gives 0 and skips
        // the loop.
        const std::size_t drawn = pairs > 1 ? pairs : target.formats.size();
        for (std::size_t i = 0; i < drawn; ++i) {
            const GLenum from = formats[pairs > 1 ? i : 0];
            if (integers(from) != integers(target.formats[i]))
                refuse("colour copies only between two integer formats of one signedness or two "
                       "formats that are not integer");
            if (filter == GL_LINEAR && integers(from) != detail::FormatKind::normalised)
                refuse("integer colour needs GL_NEAREST");
        }
    }
    blitOnto(target.id, target.frameWidth, target.frameHeight, target.attachments(), mask, filter);
}

// The default framebuffer has no FrameBuffer object to ask for its size, so the caller supplies
// it. It counts as one colour attachment.
void FrameBuffer::blitToDefaultFrameBuffer(GLuint width, GLuint height, GLbitfield mask,
                                           GLenum filter) const {
    blitOnto(0, width, height, 1, mask, filter);
}

// The common end of both blits; a draw of 0 stands for the default framebuffer. Every check comes
// before detail::blit, so a refused call copies nothing.
void FrameBuffer::blitOnto(GLuint draw, GLuint drawWidth, GLuint drawHeight,
                           GLsizei drawAttachments, GLbitfield mask, GLenum filter) const {
    if (id == 0)
        throw std::logic_error("FrameBuffer::blitTo: the frame buffer was moved from");
    if ((mask & ~blitBits) != 0 || mask == 0)
        throw std::invalid_argument("FrameBuffer::blitTo: mask " + detail::enumName(mask) +
                                    " is not a combination of GL_COLOR_BUFFER_BIT, "
                                    "GL_DEPTH_BUFFER_BIT and GL_STENCIL_BUFFER_BIT");
    if (filter != GL_NEAREST && filter != GL_LINEAR)
        throw std::invalid_argument("FrameBuffer::blitTo: filter " + detail::enumName(filter) +
                                    " is not GL_NEAREST or GL_LINEAR");
    // Only a mask of exactly the colour bit may be filtered linearly. Colour combined with depth
    // is refused as well, because one filter applies to the whole call.
    if (filter == GL_LINEAR && mask != GL_COLOR_BUFFER_BIT)
        throw std::invalid_argument("FrameBuffer::blitTo: GL_LINEAR filters colour only; "
                                    "depth and stencil need GL_NEAREST");
    // The check for two targets is in blitTo; this one covers the window, whose size is known only
    // from the arguments.
    if (draw == 0 && kind.samples > 0 && (drawWidth != frameWidth || drawHeight != frameHeight))
        throw std::invalid_argument(
            "FrameBuffer::blitToDefaultFrameBuffer: a multisampled target resolves only onto "
            "a window of its own size " +
            std::to_string(frameWidth) + " x " + std::to_string(frameHeight) + ", not " +
            std::to_string(drawWidth) + " x " + std::to_string(drawHeight));

    // A context can exist without a window, and then framebuffer 0 is not complete. The binding is
    // confined to this block and is gone before the blit sets up its own.
    if (draw == 0) {
        const detail::FramebufferBinding window(GL_DRAW_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING,
                                                0);
        const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            throw error::framebuffer_error("FrameBuffer::blitToDefaultFrameBuffer: the context "
                                           "has no window framebuffer (" +
                                           detail::enumName(status) + ")");
    }
    detail::blit({id, frameWidth, frameHeight, attachments()},
                 {draw, drawWidth, drawHeight, drawAttachments}, mask, filter);
}

// The checks that the reading methods share; what is the public method's name for the message.
// Multisampled storage cannot be read directly, so the caller has to resolve it first.
void FrameBuffer::requireReadable(const char* what, GLsizei attachment) const {
    if (id == 0)
        throw std::logic_error(std::string("FrameBuffer::") + what +
                               ": the frame buffer was moved from");
    if (kind.samples > 0)
        throw std::logic_error(std::string("FrameBuffer::") + what +
                               ": a multisampled target cannot be read; blitTo a "
                               "single-sampled one first");
    // depthRead is a marker and not an index, so it skips the range check.
    if (attachment != depthRead && (attachment < 0 || attachment >= attachments()))
        throw std::out_of_range(std::string("FrameBuffer::") + what + ": colour attachment " +
                                std::to_string(attachment) + " of a target of " +
                                std::to_string(attachments()));
}

// Reads one rectangle of one attachment into data, which must have room for width x height pixels
// of the given format and type. Callers validate the attachment beforehand.
void FrameBuffer::readRegion(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                             GLenum type, void* data, GLsizei attachment) const {
    const detail::FramebufferBinding binding(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, id);
    // The readers size their vectors without gaps between rows, so row padding or offsets left in
    // the caller's pack state would write to the wrong places.
    const detail::TightPacking packing;
    // The read buffer selects among colour attachments only, so a depth read needs none.
    if (attachment == depthRead) {
        glReadPixels(x, y, width, height, format, type, data);
        return;
    }
    // The read buffer belongs to the framebuffer object: set for a colour read, then put back.
    const GLenum wanted = colourAttachment(attachment);
    const auto readBuffer = static_cast<GLenum>(detail::integer(GL_READ_BUFFER));
    if (readBuffer != wanted)
        glReadBuffer(wanted);
    glReadPixels(x, y, width, height, format, type, data);
    if (readBuffer != wanted)
        glReadBuffer(readBuffer);
}

// The shared path of readFloats and readDepth: the whole target as floats, with components values
// per pixel.
std::vector<float> FrameBuffer::readPixels(GLenum format, std::size_t components, const char* what,
                                           GLsizei attachment) const {
    requireReadable(what, attachment);
    // depthRead is tested first because it is no index into formats. Integer colour is refused
    // since GL does not convert it to floats on reading.
    if (attachment != depthRead &&
        detail::integerFormat(*detail::findFormat(formats[static_cast<std::size_t>(attachment)])))
        throw std::invalid_argument(
            std::string("FrameBuffer::") + what + ": colour attachment " +
            std::to_string(attachment) + " is of integer format " +
            detail::enumName(formats[static_cast<std::size_t>(attachment)]) +
            "; read it with readAs");
    // Widened to size_t before multiplying. A 640 x 480 target read as GL_RGBA gives 1,228,800
    // floats.
    std::vector<float> values(std::size_t{frameWidth} * frameHeight * components);
    readRegion(0, 0, side(frameWidth), side(frameHeight), format, GL_FLOAT, values.data(),
               attachment);
    return values;
}

std::vector<float> FrameBuffer::readFloats(GLsizei attachment) const {
    return readPixels(GL_RGBA, 4, "readFloats", attachment);
}

std::vector<float> FrameBuffer::readDepth() const {
    return readPixels(GL_DEPTH_COMPONENT, 1, "readDepth", depthRead);
}

namespace {

template <class T>
constexpr GLenum componentType() {
    // The last branch takes every other type for a signed integer, so a further instantiation of
    // readAs needs a branch here.
    if constexpr (std::is_same_v<T, float>)
        return GL_FLOAT;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return GL_UNSIGNED_INT;
    else
        return GL_INT;
}

} // namespace

// Reads an attachment in its own layout, with as many values per pixel as the format has channels,
// unlike readFloats, which always delivers four. T has to fit the kind of format exactly.
template <class T>
std::vector<T> FrameBuffer::readAs(GLsizei attachment) const {
    requireReadable("readAs", attachment);
    const detail::PixelFormat& format =
        *detail::findFormat(formats[static_cast<std::size_t>(attachment)]);
    constexpr GLenum type = componentType<T>();
    const bool integer = detail::integerFormat(format);
    // float goes with every format that is not an integer one, and the two integer types only with
    // the signedness they match. A GL_R32UI attachment is thus readable as std::uint32_t but not
    // as std::int32_t.
    const bool suits = type == GL_FLOAT ? !integer
                       : type == GL_UNSIGNED_INT
                           ? format.kind == detail::FormatKind::unsignedInteger
                           : format.kind == detail::FormatKind::signedInteger;
    if (!suits)
        throw std::invalid_argument("FrameBuffer::readAs: colour attachment " +
                                    std::to_string(attachment) + " of format " + format.name +
                                    " is not read as " +
                                    (type == GL_FLOAT          ? "float"
                                     : type == GL_UNSIGNED_INT ? "std::uint32_t"
                                                               : "std::int32_t") +
                                    " values");
    // A 2 x 2 attachment with two channels gives 8 values.
    std::vector<T> values(std::size_t{frameWidth} * frameHeight *
                          static_cast<std::size_t>(format.channels));
    readRegion(0, 0, side(frameWidth), side(frameHeight), format.pixelFormat, type, values.data(),
               attachment);
    return values;
}

// The body of readAs is visible only in this source file, so these three are the types that
// callers can link against.
template std::vector<float> FrameBuffer::readAs<float>(GLsizei) const;
template std::vector<std::uint32_t> FrameBuffer::readAs<std::uint32_t>(GLsizei) const;
template std::vector<std::int32_t> FrameBuffer::readAs<std::int32_t>(GLsizei) const;

// Reads the first channel of a single pixel, for example to find the object under the cursor. Only
// attachments with an unsigned integer format are accepted, and y counts from the bottom row, as
// is usual in GL.
std::uint32_t FrameBuffer::readId(GLuint x, GLuint y, GLsizei attachment) const {
    requireReadable("readId", attachment);
    const GLenum format = formats[static_cast<std::size_t>(attachment)];
    if (detail::findFormat(format)->kind != detail::FormatKind::unsignedInteger)
        throw std::invalid_argument("FrameBuffer::readId: colour attachment " +
                                    std::to_string(attachment) + " of format " +
                                    detail::enumName(format) + " holds no unsigned integers");
    // x and y are unsigned, so the upper bounds are the only ones to test.
    if (x >= frameWidth || y >= frameHeight)
        throw std::out_of_range("FrameBuffer::readId: pixel " + std::to_string(x) + ", " +
                                std::to_string(y) + " is outside the target of " +
                                std::to_string(frameWidth) + " x " + std::to_string(frameHeight));
    GLuint value = 0;
    // GLEW leaves the pointer null where the context does not offer the function. The longer way
    // through the framebuffer then gives the same value.
    if (glGetTextureSubImage == nullptr) {
        readRegion(static_cast<GLint>(x), static_cast<GLint>(y), 1, 1, GL_RED_INTEGER,
                   GL_UNSIGNED_INT, &value, attachment);
        return value;
    }
    // Straight from the attachment's texture: no framebuffer or read buffer to set and put
    // back, and of the pack state only what moves a single pixel.
    const detail::OnePixelPacking packing;
    // Level 0, z offset 0 and an extent of 1 x 1 x 1 select one texel. The size argument keeps GL
    // from writing more than the four bytes of value.
    glGetTextureSubImage(texture(attachment).identifier(), 0, static_cast<GLint>(x),
                         static_cast<GLint>(y), 0, 1, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_INT,
                         sizeof value, &value);
    return value;
}

// Does the work of the three clear overloads. value points to four components whose type is given
// by kindOfValue; a mismatch with the attachment's format is refused, since GL leaves the result
// of such a clear undefined.
void FrameBuffer::clearAttachment(GLsizei attachment, detail::FormatKind kindOfValue,
                                  const void* value) {
    if (id == 0)
        throw std::logic_error("FrameBuffer::clear: the frame buffer was moved from");
    if (attachment < 0 || attachment >= attachments())
        throw std::out_of_range("FrameBuffer::clear: colour attachment " +
                                std::to_string(attachment) + " of a target of " +
                                std::to_string(attachments()));
    const detail::PixelFormat& format =
        *detail::findFormat(formats[static_cast<std::size_t>(attachment)]);
    // Normalised and floating-point formats are both folded into floating, because both are
    // cleared with a glm::vec4.
    const detail::FormatKind kindOfFormat =
        detail::integerFormat(format) ? format.kind : detail::FormatKind::floating;
    if (kindOfFormat != kindOfValue) {
        const char* wanted = kindOfFormat == detail::FormatKind::unsignedInteger ? "a glm::uvec4"
                             : kindOfFormat == detail::FormatKind::signedInteger ? "a glm::ivec4"
                                                                                 : "a glm::vec4";
        throw std::invalid_argument("FrameBuffer::clear: colour attachment " +
                                    std::to_string(attachment) + " of format " + format.name +
                                    " is cleared with " + wanted);
    }
    const detail::FramebufferBinding binding(GL_DRAW_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING, id);
    // The index that GL expects here is that of a draw buffer, not of an attachment. The two agree
    // because the constructor set draw buffer i to attachment i.
    if (kindOfValue == detail::FormatKind::unsignedInteger)
        glClearBufferuiv(GL_COLOR, attachment, static_cast<const GLuint*>(value));
    else if (kindOfValue == detail::FormatKind::signedInteger)
        glClearBufferiv(GL_COLOR, attachment, static_cast<const GLint*>(value));
    else
        glClearBufferfv(GL_COLOR, attachment, static_cast<const GLfloat*>(value));
}

void FrameBuffer::clear(GLsizei attachment, const glm::vec4& value) {
    clearAttachment(attachment, detail::FormatKind::floating, &value[0]);
}

void FrameBuffer::clear(GLsizei attachment, const glm::uvec4& value) {
    clearAttachment(attachment, detail::FormatKind::unsignedInteger, &value[0]);
}

void FrameBuffer::clear(GLsizei attachment, const glm::ivec4& value) {
    clearAttachment(attachment, detail::FormatKind::signedInteger, &value[0]);
}

// Copies colour attachment 0 into an RGBA byte image in memory. The size comes from the texture
// itself, and the pixels are read through the framebuffer.
TextureBuffer FrameBuffer::read() const {
    if (id == 0)
        throw std::runtime_error(
            "Cannot read a FrameBuffer that holds no framebuffer (moved from).");
    if (kind.samples > 0)
        throw std::logic_error("FrameBuffer::read: a multisampled target cannot be read; "
                               "blitTo a single-sampled one first");
    if (formats.empty())
        throw std::logic_error("FrameBuffer::read: a depth-only target has no colour to read");
    if (detail::integerFormat(*detail::findFormat(formats[0])))
        throw std::invalid_argument("FrameBuffer::read: colour attachment 0 is of integer format " +
                                    detail::enumName(formats[0]) + "; read it with readAs");
    GLint width = 0;
    GLint height = 0;
    {
        // The inner block ends the texture binding before the framebuffer is bound for reading.
        const detail::TextureBinding binding(GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D,
                                             colour.identifier());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    }
    // Without a context GL answers nothing, and an empty image would pass for the picture.
    if ((width == 0 || height == 0) && detail::integer(GL_MAX_TEXTURE_SIZE) == 0)
        throw std::runtime_error(
            "Cannot read a FrameBuffer: no current OpenGL context on this thread?");
    const detail::FramebufferBinding binding(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, id);
    // The read buffer belongs to the framebuffer object: set for the read, then put back.
    const auto readBuffer = static_cast<GLenum>(detail::integer(GL_READ_BUFFER));
    // Changed only when it differs, and set back under the same condition after the read.
    if (readBuffer != GL_COLOR_ATTACHMENT0)
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    std::vector<std::uint8_t> bytes = detail::readRGBA(width, height);
    if (readBuffer != GL_COLOR_ATTACHMENT0)
        glReadBuffer(readBuffer);
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), GL_RGBA,
            std::move(bytes)};
}

// Starts a read into a pixel-pack buffer and returns at once with a PendingImage for it. All
// arguments are checked before the buffer name is generated, so a rejected call has nothing to
// clean up.
PendingImage FrameBuffer::readAsync(GLenum format, GLsizei attachment) const {
    if (detail::channelsOf(format) == 0)
        throw std::invalid_argument("FrameBuffer::readAsync: format " + detail::hex(format) +
                                    " is none of GL_RED, GL_RG, GL_RGB and GL_RGBA");
    if (id == 0)
        throw std::logic_error("FrameBuffer::readAsync: the frame buffer was moved from");
    if (kind.samples > 0)
        throw std::logic_error("FrameBuffer::readAsync: a multisampled target cannot be read; "
                               "blitTo a single-sampled one first");
    if (attachment < 0 || attachment >= attachments())
        throw std::out_of_range("FrameBuffer::readAsync: colour attachment " +
                                std::to_string(attachment) + " of a target of " +
                                std::to_string(attachments()));
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    detail::requireName(buffer, "PendingImage", "glGenBuffers");
    std::size_t capacity = 0;
    if (!detail::readIntoBuffer(id, colourAttachment(attachment), side(frameWidth),
                                side(frameHeight), format, buffer, capacity)) {
        // No PendingImage exists yet to hold the name, so the buffer has to be deleted before
        // throwing.
        glDeleteBuffers(1, &buffer);
        throw std::runtime_error(
            "FrameBuffer::readAsync: GL could not make a pixel-pack buffer of " +
            std::to_string(std::size_t{frameWidth} * frameHeight *
                           static_cast<std::size_t>(detail::channelsOf(format))) +
            " bytes");
    }
    // On success the buffer is not deleted here: its name passes to the PendingImage, along with
    // the size and format needed to interpret the bytes.
    return {buffer, frameWidth, frameHeight, format};
}

// Reads from the lower left corner of the window. It is independent of any FrameBuffer, so the
// caller has to give the size.
TextureBuffer FrameBuffer::ReadDefaultFrameBuffer(GLsizei width, GLsizei height) {
    if (width <= 0 || height <= 0)
        throw std::runtime_error("Cannot read a region of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels of the default framebuffer.");
    const detail::FramebufferBinding binding(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, 0);
    // GL reports this status when the default framebuffer does not exist, as in a context without
    // a surface. Reading anyway would yield an image that was never drawn.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_UNDEFINED)
        throw std::runtime_error(
            "Cannot read the default framebuffer: the context has none (it has no window).");
    std::vector<std::uint8_t> bytes = detail::readRGBA(width, height);
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), GL_RGBA,
            std::move(bytes)};
}

} // namespace tovra
