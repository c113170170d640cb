/*
 * Owns one GL texture name and fills it, sets how it is sampled, reads it back, binds it as an
 * image or makes views of it. New contents pass through upload or allocateStorage, which build a
 * fresh name and swap it in once GL is seen to have made it, and then through finishStore for
 * mipmaps and sampling. The setters record their choices in sampling, so these survive the swap.
 * stored is the internal format, 0 before any image; immutable is all zero without allocated
 * storage. A moved-from texture has id 0.
 */
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/FloatTextureBuffer.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "detail/Capability.hpp"
#include "detail/GLName.hpp"
#include "detail/GLQuery.hpp"
#include "detail/Hex.hpp"
#include "detail/Label.hpp"
#include "detail/PackRead.hpp"
#include "detail/PixelFormat.hpp"
#include "detail/PixelPack.hpp"
#include "detail/SamplingValues.hpp"

namespace tovra {

using detail::anisotropic;
using detail::filterName;
using detail::magnifying;
using detail::minifying;
using detail::wrapping;

namespace {

// What plain stores fall back on where the caller has chosen nothing; storeFaces passes other
// fallbacks for cubes.
constexpr GLint defaultWraping = GL_CLAMP_TO_BORDER;
constexpr GLint defaultFilter = GL_NEAREST;

/// The binding query of the targets whose levels `read` takes, each level one image of
/// width × height; 0 for the others.
GLenum bindingOf(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D:
        return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_2D:
        return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_RECTANGLE:
        return GL_TEXTURE_BINDING_RECTANGLE;
    case GL_TEXTURE_1D_ARRAY:
        return GL_TEXTURE_BINDING_1D_ARRAY;
    default:
        return 0;
    }
}

/// The levels GL allows for `target`: the rectangle has level 0 only, the others a level for
/// each halving of the largest size GL takes.
GLint levelsOf(GLenum target) {
    if (target == GL_TEXTURE_RECTANGLE)
        return 1;
    GLint size = detail::integer(GL_MAX_TEXTURE_SIZE);
    GLint levels = 1;
    // A largest size of 16384 is halved 14 times before it reaches 1, which gives 15 levels,
    // numbered 0 to 14.
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

} // namespace

Texture::Texture(GLuint slot, GLenum target)
    : target(target)
    , slot(slot) {
    glGenTextures(1, &id);
    detail::requireName(id, "Texture", "glGenTextures");
}

// Delegating: the destructor deletes the name when the load or the store throws.
Texture::Texture(GLuint slot, const std::filesystem::path& image, bool flip)
    : Texture(slot, GL_TEXTURE_2D) {
    TextureBuffer pixels;
    pixels.load(image, flip);
    store(pixels);
}

Texture::Texture(GLuint slot, const std::filesystem::path& image, bool flip, GLenum internalFormat)
    : Texture(slot, GL_TEXTURE_2D) {
    TextureBuffer pixels;
    pixels.load(image, flip);
    store(pixels, internalFormat);
}

Texture::~Texture() {
    release();
}

// The source keeps its target and slot, while its name, format, storage and sampling go back to
// nothing. immutable has to be emptied along with id: upload writes in place whenever
// immutable.levels is above 0, and would then write to name 0.
Texture::Texture(Texture&& other) noexcept
    : id(std::exchange(other.id, 0))
    , madeIn(other.madeIn)
    , target(other.target)
    , stored(std::exchange(other.stored, 0))
    , immutable(std::exchange(other.immutable, Shape{}))
    , slot(other.slot)
    , sampling(std::exchange(other.sampling, Sampling{}))
    , labelText(std::move(other.labelText)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        // The old name is released before madeIn is overwritten, because the release has to go
        // through the context that name was made in.
        release();
        id = std::exchange(other.id, 0);
        madeIn = other.madeIn;
        target = other.target;
        stored = std::exchange(other.stored, 0);
        immutable = std::exchange(other.immutable, Shape{});
        slot = other.slot;
        sampling = std::exchange(other.sampling, Sampling{});
        labelText = std::move(other.labelText);
    }
    return *this;
}

// Gives up the name alone. Format, storage, sampling and label stay, and callers that put a new
// name in place overwrite those that change.
void Texture::release() noexcept {
    madeIn.release(GL_TEXTURE, id);
    id = 0;
}

// Selects the texture's own unit first. The other methods here bind on whichever unit is active,
// so they can replace what the caller had bound to this target there.
void Texture::bind() const {
    if (id == 0)
        return;
    glActiveTexture(GL_TEXTURE0 + slot);
    glBindTexture(target, id);
}

// The slot is remembered, even through a const texture: a later bind() without argument uses it
// too.
void Texture::bind(GLuint slot) const {
    this->slot = slot;
    bind();
}

void Texture::label(std::string_view text) {
    // Kept beside the GL object, because upload and allocateStorage give the texture a new name
    // and put this label on it again.
    labelText = text;
    // A generated name becomes an object at its first binding; only an object takes a label.
    if (id != 0 && glIsTexture(id) == GL_FALSE)
        glBindTexture(target, id);
    detail::applyLabel(GL_TEXTURE, id, labelText);
}

void Texture::Unbind(GLenum target) {
    glBindTexture(target, 0);
}

// Asks GL about level 0 instead of keeping a copy. The answer is 0 without a GL name. The texture
// stays bound on the active unit afterwards.
GLint Texture::levelParameter(GLenum name) const {
    if (id == 0)
        return 0;
    GLint value = 0;
    glBindTexture(target, id);
    // A cube map's faces are all of one size; GL asks for one of them by name.
    const GLenum image = target == GL_TEXTURE_CUBE_MAP
                             ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X)
                             : target;
    glGetTexLevelParameteriv(image, 0, name, &value);
    return value;
}

GLint Texture::width() const {
    return levelParameter(GL_TEXTURE_WIDTH);
}

GLint Texture::height() const {
    return levelParameter(GL_TEXTURE_HEIGHT);
}

// axes is a bit mask, 1 for S, 2 for T and 4 for R, so 3 sets S and T. The texture stays bound,
// which applySampling relies on for the calls that follow.
void Texture::applyWraping(GLint mode, GLuint axes) const {
    if (id == 0)
        return;
    glBindTexture(target, id);
    if ((axes & 1U) != 0)
        glTexParameteri(target, GL_TEXTURE_WRAP_S, mode);
    if ((axes & 2U) != 0)
        glTexParameteri(target, GL_TEXTURE_WRAP_T, mode);
    if ((axes & 4U) != 0)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, mode);
}

void Texture::applyFilters(GLint minification, GLint magnification) const {
    if (id == 0)
        return;
    glBindTexture(target, id);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minification);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnification);
}

void Texture::setWraping(Wraping mode, GLuint axes) {
    if (!wrapping(mode))
        throw std::invalid_argument("Invalid wrap mode: " + detail::hex(mode));
    // Recorded first and applied second: a choice made while there is no GL name is kept and takes
    // effect when finishStore runs. In sampling.wrap a 0 means that no mode was chosen for that
    // axis.
    const auto value = static_cast<GLint>(mode);
    for (std::size_t axis = 0; axis < sampling.wrap.size(); ++axis)
        if ((axes & (1U << axis)) != 0)
            sampling.wrap[axis] = value;
    applyWraping(value, axes);
}

// Lets everything pass while the stored format is one findFormat does not know. If an integer
// image arrives later, applySampling puts nearest filters on it whatever was recorded.
void Texture::refuseFilterOfInteger(GLenum minification, GLenum magnification) const {
    const detail::PixelFormat* format = detail::findFormat(stored);
    if (format == nullptr || !detail::integerFormat(*format))
        return;
    // Picks the filter to name in the message: minification if that is not GL_NEAREST,
    // magnification otherwise. The mipmapped nearest filters count as wrong too, since an integer
    // texture gets no mipmaps from finishStore.
    const GLenum filter = minification != GL_NEAREST ? minification : magnification;
    if (filter != GL_NEAREST)
        throw std::invalid_argument("Texture " + std::to_string(id) + ": filter " +
                                    filterName(filter) + " on integer format " + format->name +
                                    " would sample zeros; an integer texture takes GL_NEAREST "
                                    "only");
}

// Needs the texture bound and stored already set: glGenerateMipmap works on the binding, and the
// format decides whether there are mipmaps and which filter applies. wraping and filter are
// fallbacks for choices not made, and axes tells whether R has a fallback as well.
void Texture::finishStore(GLint wraping, GLint filter, GLuint axes) {
    // GL filters no integer format, and makes no mipmaps of one.
    const detail::PixelFormat* format = detail::findFormat(stored);
    const bool integer = format != nullptr && detail::integerFormat(*format);
    if (sampling.mipmaps && !integer)
        glGenerateMipmap(target);
    applySampling(wraping, integer ? GL_NEAREST : filter, axes);
}

void Texture::setSmoothing(bool smooth) {
    const GLint value = smooth ? GL_LINEAR : GL_NEAREST;
    // The refusal comes before sampling changes, so a throw leaves the recorded filters as they
    // were.
    refuseFilterOfInteger(static_cast<GLenum>(value), static_cast<GLenum>(value));
    sampling.minification = value;
    sampling.magnification = value;
    applyFilters(value, value);
}

void Texture::setFiltering(GLenum minification, GLenum magnification) {
    if (!minifying(minification))
        throw std::invalid_argument("Invalid minification filter: " + detail::hex(minification));
    if (!magnifying(magnification))
        throw std::invalid_argument("Invalid magnification filter: " + detail::hex(magnification));
    refuseFilterOfInteger(minification, magnification);
    sampling.minification = static_cast<GLint>(minification);
    sampling.magnification = static_cast<GLint>(magnification);
    applyFilters(sampling.minification, sampling.magnification);
}

float Texture::MaxAnisotropy() {
    if (!anisotropic())
        return 1.0f;
    // Starting at 1 keeps the range given to std::clamp valid, lower bound not above upper, even
    // if the query writes nothing.
    float largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    return largest;
}

void Texture::setAnisotropy(float amount) {
    if (std::isnan(amount))
        throw std::invalid_argument("Invalid anisotropy: nan");
    if (!anisotropic())
        return;
    // Clamped on recording, so an amount of 0.5 is kept as 1. The kept value is thus at least 1,
    // which leaves 0 free to mean that none was chosen.
    sampling.anisotropy = std::clamp(amount, 1.0f, MaxAnisotropy());
    if (id == 0)
        return;
    glBindTexture(target, id);
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, sampling.anisotropy);
}

void Texture::setBorderColour(const glm::vec4& colour) {
    // The flag tells a chosen colour from one never set; applySampling leaves GL's own border
    // colour alone while it is false.
    sampling.border = true;
    sampling.borderColour = colour;
    if (id == 0)
        return;
    glBindTexture(target, id);
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, glm::value_ptr(sampling.borderColour));
}

// Works on request whatever sampling.mipmaps says; that flag rules only the chains built when
// images are stored.
void Texture::generateMipmap() {
    if (id == 0)
        return;
    glBindTexture(target, id);
    glGenerateMipmap(target);
}

void Texture::applySampling(GLint wraping, GLint filter, GLuint axes) {
    // The wrap modes first, then both filters, each group after a bind: for a texture never
    // configured, the calls of its store's defaults in their order.
    const auto chosen = [](GLint value, GLint fallback) {
        return value != 0 ? value : fallback;
    };
    const GLint s = chosen(sampling.wrap[0], wraping);
    const GLint t = chosen(sampling.wrap[1], wraping);
    // R gets the fallback only when axes has bit 4. Otherwise an unchosen R stays 0 and is not
    // sent to GL at all.
    const GLint r = (axes & 4U) != 0 ? chosen(sampling.wrap[2], wraping) : sampling.wrap[2];
    // Equal modes share one call. With nothing chosen and axes 3, s and t are the fallback and r
    // is 0, so one call with mask 3 follows. With axes 7 all three are the fallback and one call
    // with mask 7 does it.
    if (s == t && r == s) {
        applyWraping(s, 7);
    } else {
        if (s == t) {
            applyWraping(s, 3);
        } else {
            applyWraping(s, 1);
            applyWraping(t, 2);
        }
        if (r != 0)
            applyWraping(r, 4);
    }
    // An integer format's nearest filters override whatever was chosen for an earlier image.
    const bool integer = filter == GL_NEAREST && detail::findFormat(stored) != nullptr &&
                         detail::integerFormat(*detail::findFormat(stored));
    applyFilters(integer ? GL_NEAREST : chosen(sampling.minification, filter),
                 integer ? GL_NEAREST : chosen(sampling.magnification, filter));
    // An anisotropy of 0 was never chosen and is skipped. Both calls from here on act on the
    // binding that applyFilters has just made.
    if (sampling.anisotropy != 0.0f && anisotropic())
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, sampling.anisotropy);
    if (sampling.border)
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, glm::value_ptr(sampling.borderColour));
}

namespace {

/// The sized format an unsized client format is stored as; any other unchanged.
GLenum sizedOf(GLenum format) {
    // Serves comparisons as well as allocation: an image given as GL_RGBA matches storage made as
    // GL_RGBA8, because both come out as GL_RGBA8.
    switch (format) {
    case GL_RED:
        return GL_R8;
    case GL_RG:
        return GL_RG8;
    case GL_RGB:
        return GL_RGB8;
    case GL_RGBA:
        return GL_RGBA8;
    default:
        return format;
    }
}

} // namespace

void Texture::allocate(GLsizei width, GLsizei height, GLsizei levels, GLenum internalFormat) {
    // Depth 0 stands for storage without layers and makes allocateStorage call glTexStorage2D.
    allocateStorage(width, height, 0, levels, internalFormat);
}

void Texture::allocate(GLsizei width, GLsizei height, GLsizei layers, GLsizei levels,
                       GLenum internalFormat) {
    if (target != GL_TEXTURE_2D_ARRAY && target != GL_TEXTURE_3D)
        throw std::logic_error("Texture::allocate of layers needs a GL_TEXTURE_2D_ARRAY or "
                               "GL_TEXTURE_3D texture, not " +
                               detail::hex(target));
    // A layer count of 0 must stop here, as allocateStorage would take it for storage without
    // layers.
    if (layers < 1)
        throw std::invalid_argument("Cannot allocate " + std::to_string(layers) +
                                    " layers for texture " + std::to_string(id));
    allocateStorage(width, height, layers, levels, internalFormat);
}

void Texture::allocateStorage(GLsizei width, GLsizei height, GLsizei depth, GLsizei levels,
                              GLenum internalFormat) {
    const std::string what = std::to_string(width) + " x " + std::to_string(height) +
                             (depth > 0 ? " x " + std::to_string(depth) : std::string()) + " x " +
                             std::to_string(levels) + " levels of " +
                             detail::formatName(internalFormat) + " for texture " +
                             std::to_string(id);
    // A 3D texture halves its depth too; the layers of an array stay.
    GLsizei most = 1;
    // For 256 x 100 the side runs 256, 128 and so on down to 1, eight halvings, so most ends at 9.
    // The larger side decides; the smaller one stays at 1 once it gets there.
    for (GLsizei side = std::max({width, height, target == GL_TEXTURE_3D ? depth : 1}); side > 1;
         side /= 2)
        ++most;
    const detail::PixelFormat* format = detail::findFormat(internalFormat);
    if (width < 1 || height < 1 || levels < 1 || levels > most || format == nullptr ||
        !format->sized)
        throw std::invalid_argument("Cannot allocate " + what +
                                    ": sides and levels must be at least 1, levels at most " +
                                    std::to_string(most) + ", the format a sized one");
    // The storage is made under a name of its own, so the old texture stays usable if GL refuses.
    // It also lets a texture with immutable storage be allocated again, which GL forbids on the
    // same name.
    GLuint fresh = 0;
    glGenTextures(1, &fresh);
    detail::requireName(fresh, "Texture", "glGenTextures");
    glBindTexture(target, fresh);
    detail::relabel(GL_TEXTURE, fresh, labelText);
    if (depth > 0)
        glTexStorage3D(target, levels, internalFormat, width, height, depth);
    else
        glTexStorage2D(target, levels, internalFormat, width, height);
    // GL sets this flag only when glTexStorage succeeded. Asking for it tells the outcome without
    // emptying the caller's error queue.
    GLint made = GL_FALSE;
    glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &made);
    if (made != GL_TRUE) {
        // Deleting a bound texture leaves 0 bound to the target, hence the bind of the old name
        // after it.
        glDeleteTextures(1, &fresh);
        if (id != 0)
            glBindTexture(target, id);
        throw std::runtime_error("Cannot allocate " + what + ".");
    }
    // The new storage is known to exist, so the old name can go. It is released before madeIn is
    // replaced, since that still describes the old name's context.
    release();
    id = fresh;
    madeIn = OwnerContext();
    stored = internalFormat;
    // The order is width, height, levels, depth. A depth of 0 is what store of a layer and
    // readLayer take to mean no layers.
    immutable = {width, height, levels, depth};
    // No chain to build: the levels exist, their contents undefined.
    const bool mipmaps = std::exchange(sampling.mipmaps, false);
    finishStore(defaultWraping, defaultFilter, target == GL_TEXTURE_CUBE_MAP ? 7U : 3U);
    // finishStore reads the flag, so it returns only after that call; later stores then build
    // their chains as before.
    sampling.mipmaps = mipmaps;
}

// The common path of the image stores. count is 1 for an image on the texture's own target or 6
// for the faces of a cube, and images holds as many pointers. Immutable storage is written in
// place, anything else is replaced by a new texture. Either way the texture is left bound for
// finishStore.
void Texture::upload(GLsizei width, GLsizei height, const void* const* images, std::size_t count,
                     GLenum internalFormat, GLenum format, GLenum type) {
    if (immutable.levels > 0) {
        // GL refuses glTexImage2D on immutable storage, so only level 0 can be rewritten, and only
        // with the same sides and an equal format. Both formats go through sizedOf, so GL_RGB fits
        // storage of GL_RGB8.
        if (width != immutable.width || height != immutable.height ||
            sizedOf(internalFormat) != sizedOf(stored))
            throw std::invalid_argument(
                "Texture " + std::to_string(id) + " has immutable storage of " +
                std::to_string(immutable.width) + " x " + std::to_string(immutable.height) + " " +
                detail::formatName(stored) + "; a store of " + std::to_string(width) + " x " +
                std::to_string(height) + " " + detail::formatName(internalFormat) +
                " needs allocate again");
        glBindTexture(target, id);
        const detail::TightUnpacking unpacking;
        for (std::size_t i = 0; i < count; ++i)
            glTexSubImage2D(count == 1 ? target
                                       : static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i),
                            0, 0, 0, width, height, format, type, images[i]);
        return;
    }
    // The new images are made under a new name while the old one stays, so that a failure
    // leaves the texture as it was.
    GLuint fresh = 0;
    glGenTextures(1, &fresh);
    detail::requireName(fresh, "Texture", "glGenTextures");
    glBindTexture(target, fresh);
    detail::relabel(GL_TEXTURE, fresh, labelText);
    // One image on the texture's own target, or the six faces of a cube in GL's order.
    const auto imageTarget = [this, count](std::size_t i) {
        // GL numbers the face targets in a row from +X, so i = 3 gives
        // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
        return count == 1 ? target : static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i);
    };

    // Rows are tightly packed (GL's default alignment of 4 would misread rows whose byte
    // length is not a multiple of 4), and whatever unpack state or buffer the caller left set
    // must not reshape or redirect them.
    {
        const detail::TightUnpacking unpacking;
        for (std::size_t i = 0; i < count; ++i)
            glTexImage2D(imageTarget(i), 0, static_cast<GLint>(internalFormat), width, height, 0,
                         format, type, images[i]);
    }

    // Level 0's size says whether GL made each image, without taking the caller's GL errors.
    for (std::size_t i = 0; i < count; ++i) {
        // Both start at 0, so a query that writes nothing shows up as a size that does not match.
        GLint madeWidth = 0;
        GLint madeHeight = 0;
        glGetTexLevelParameteriv(imageTarget(i), 0, GL_TEXTURE_WIDTH, &madeWidth);
        glGetTexLevelParameteriv(imageTarget(i), 0, GL_TEXTURE_HEIGHT, &madeHeight);
        if (madeWidth != width || madeHeight != height) {
            // The fresh name is dropped first. width() and height() then bind the kept texture
            // again, so besides the numbers for the message they bring its binding back. Without
            // an earlier texture both are 0.
            glDeleteTextures(1, &fresh);
            const GLint keptWidth = this->width();
            const GLint keptHeight = this->height();
            const char* const what = count == 1 ? " image" : " cube map";
            std::string message = "Cannot make a " + std::to_string(width) + " x " +
                                  std::to_string(height) + what + " of format " +
                                  detail::formatName(internalFormat) + " for texture " +
                                  std::to_string(id) + "; it keeps its " +
                                  std::to_string(keptWidth) + " x " + std::to_string(keptHeight);
            message += what;
            message += '.';
            throw std::runtime_error(message);
        }
    }
    // The swap, reached only when every image has the size asked for. immutable needs no change,
    // because this path runs only while it is empty.
    release();
    id = fresh;
    madeIn = OwnerContext();
    stored = internalFormat;
}

void Texture::store(GLsizei width, GLsizei height, const std::uint8_t* data, GLenum format) {
    const void* const image = data;
    // format is given twice: it names the layout of data, one byte a component, and also what GL
    // is asked to store.
    upload(width, height, &image, 1, format, format, GL_UNSIGNED_BYTE);
    finishStore(defaultWraping, defaultFilter, 3);
}

namespace {

/// Whether a buffer holds a consistent image GL can take: not empty, sides GL can take, and at
/// least the bytes its size and format call for.
bool storable(const TextureBuffer& buffer) {
    const auto pixelBytes = static_cast<std::uint64_t>(detail::clientBytesOf(buffer.format()));
    // Below 2^31 each, so the product of the three cannot overflow 64 bits.
    const bool sizeFits = buffer.width() <= INT_MAX && buffer.height() <= INT_MAX;
    // Extra bytes are allowed, missing ones are not, since GL would read past the end of the
    // buffer. At 3 bytes a pixel a 3 x 2 image needs 18 bytes. A format with 0 bytes a pixel is
    // refused too.
    return !buffer.empty() && pixelBytes != 0 && sizeFits &&
           std::uint64_t{buffer.width()} * buffer.height() * pixelBytes <= buffer.size();
}

bool storable(const FloatTextureBuffer& buffer) {
    return !buffer.empty() && buffer.width() <= INT_MAX && buffer.height() <= INT_MAX;
}

// In the order of GL's face targets, the same order in which the arrays given to storeCube are
// read.
const char* const faceNames[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};

/// Checks the six faces of a cube, as storeCube documents, and returns their side.
template <typename Face>
GLsizei cubeSide(const std::array<Face, 6>& faces) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Face& face = faces[i];
        const std::string name = "Cube face " + std::to_string(i) + " (" + faceNames[i] + ")";
        if (!storable(face))
            throw std::invalid_argument(name + " holds no image GL can take");
        if (face.width() != face.height())
            throw std::invalid_argument(name + " is " + std::to_string(face.width()) + " x " +
                                        std::to_string(face.height()) + ", not square");
        // Each face is known to be square by now, so comparing widths settles the size. Face 0 is
        // compared with itself and passes.
        if (face.width() != faces[0].width() || face.format() != faces[0].format())
            throw std::invalid_argument(name + " differs from face 0 in size or format");
    }
    return static_cast<GLsizei>(faces[0].width());
}

} // namespace

void Texture::store(const TextureBuffer& buffer) {
    if (!storable(buffer))
        throw std::runtime_error("Cannot store texture.");
    // storable has limited both sides to INT_MAX, so the casts to GLsizei keep their values.
    store(static_cast<GLsizei>(buffer.width()), static_cast<GLsizei>(buffer.height()),
          buffer.data_ptr(), buffer.format());
}

void Texture::store(GLsizei width, GLsizei height, const void* data, GLenum internalFormat,
                    GLenum format, GLenum type) {
    // The address of the single pointer serves as an array of one, which lets upload treat one
    // image and six faces alike.
    upload(width, height, &data, 1, internalFormat, format, type);
    finishStore(defaultWraping, defaultFilter, 3);
}

void Texture::store(const TextureBuffer& buffer, GLenum internalFormat) {
    if (!storable(buffer))
        throw std::runtime_error("Cannot store texture.");
    // internalFormat is what GL keeps, while the buffer's own format tells GL how to read the
    // bytes; GL converts between the two.
    store(static_cast<GLsizei>(buffer.width()), static_cast<GLsizei>(buffer.height()),
          buffer.data_ptr(), internalFormat, buffer.format(), GL_UNSIGNED_BYTE);
}

void Texture::store(const FloatTextureBuffer& buffer, GLenum internalFormat) {
    if (!storable(buffer))
        throw std::runtime_error("Cannot store texture.");
    store(static_cast<GLsizei>(buffer.width()), static_cast<GLsizei>(buffer.height()),
          buffer.data(), internalFormat, buffer.format(), GL_FLOAT);
}

void Texture::storeCube(const std::array<TextureBuffer, 6>& faces, GLenum internalFormat) {
    if (target != GL_TEXTURE_CUBE_MAP)
        throw std::logic_error("Texture::storeCube needs a GL_TEXTURE_CUBE_MAP texture");
    const GLsizei side = cubeSide(faces);
    // Pointers are enough, without copying pixels: GL has taken the data by the time upload
    // returns, and faces lives until then.
    std::array<const void*, 6> data{};
    for (std::size_t i = 0; i < faces.size(); ++i)
        data[i] = faces[i].data_ptr();
    storeFaces(side, data, internalFormat, faces[0].format(), GL_UNSIGNED_BYTE);
}

void Texture::storeCube(const std::array<FloatTextureBuffer, 6>& faces, GLenum internalFormat) {
    if (target != GL_TEXTURE_CUBE_MAP)
        throw std::logic_error("Texture::storeCube needs a GL_TEXTURE_CUBE_MAP texture");
    const GLsizei side = cubeSide(faces);
    std::array<const void*, 6> data{};
    for (std::size_t i = 0; i < faces.size(); ++i)
        data[i] = faces[i].data();
    // Differs from the byte version in the component type alone, which makes GL read each
    // component as a float.
    storeFaces(side, data, internalFormat, faces[0].format(), GL_FLOAT);
}

void Texture::storeFaces(GLsizei size, const std::array<const void*, 6>& faces,
                         GLenum internalFormat, GLenum format, GLenum type) {
    upload(size, size, faces.data(), faces.size(), internalFormat, format, type);
    // Mask 7 gives R a fallback too, because a cube is looked up with a direction of three
    // components. Clamping to the edge keeps the border colour from showing where faces meet.
    finishStore(GL_CLAMP_TO_EDGE, GL_LINEAR, 7);
}

// This is state of the current context and not of one texture, so it affects the sampling of all
// cube maps there.
void Texture::SetSeamlessCubeMaps(bool seamless) {
    if (seamless)
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    else
        glDisable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}

// The gate for read, readAsync and readAs: it returns the size of a level that holds a colour
// image and throws otherwise. Name, target and level range are checked first, so that the GL
// queries after them are valid ones.
std::pair<GLint, GLint> Texture::readableLevel(GLint level) const {
    const std::string name = "texture " + std::to_string(id);
    if (id == 0)
        throw std::runtime_error("Cannot read " + name + ": it holds no GL name.");
    const GLenum binding = bindingOf(target);
    if (binding == 0) {
        throw std::runtime_error("Cannot read " + name + ": target " + detail::hex(target) +
                                 " is not one that holds one image per level.");
    }
    const std::string where = "Cannot read level " + std::to_string(level) + " of " + name;
    // A level GL does not allow would raise GL_INVALID_VALUE in the queries below.
    if (level < 0 || level >= levelsOf(target))
        throw std::runtime_error(where + ": there is no image at that level.");

    const detail::TextureBinding bound(target, binding, id);
    const auto parameter = [this, level](GLenum parameter) {
        GLint value = 0;
        glGetTexLevelParameteriv(target, level, parameter, &value);
        return value;
    };
    const GLint width = parameter(GL_TEXTURE_WIDTH);
    const GLint height = parameter(GL_TEXTURE_HEIGHT);
    // GL reports a size of 0 for a level that was never given an image, such as level 1 of a
    // texture without mipmaps.
    if (width <= 0 || height <= 0)
        throw std::runtime_error(where + ": there is no image at that level.");
    // GL refuses to convert depth or stencil into colour (GL_INVALID_OPERATION).
    if (parameter(GL_TEXTURE_DEPTH_SIZE) > 0 || parameter(GL_TEXTURE_STENCIL_SIZE) > 0)
        throw std::runtime_error(where + ": it holds depth or stencil, not colour.");
    return {width, height};
}

TextureBuffer Texture::read(GLint level) const {
    const auto [width, height] = readableLevel(level);
    // Four bytes a pixel whatever the stored format, since GL converts to RGBA: a level of 5 x 3
    // takes 60 bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height) * 4);
    {
        // glGetTexImage reads the bound texture and obeys the pack state, so each has a guard.
        // Both end with this block, before the bytes are moved into the result.
        const detail::TextureBinding bound(target, bindingOf(target), id);
        const detail::TightPacking packing;
        glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    }
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), GL_RGBA,
            std::move(bytes)};
}

// Layer -1 asks bindImageAt for the whole level, with all its layers where the target has them.
void Texture::bindImage(GLuint unit, GLenum access, GLenum format, GLint level) const {
    bindImageAt(unit, -1, access, format, level);
}

void Texture::bindImageLayer(GLuint unit, GLint layer, GLenum access, GLenum format,
                             GLint level) const {
    const bool layered = target == GL_TEXTURE_CUBE_MAP || target == GL_TEXTURE_2D_ARRAY ||
                         target == GL_TEXTURE_3D || target == GL_TEXTURE_1D_ARRAY;
    const std::string where = "Texture::bindImageLayer of texture " + std::to_string(id);
    if (!layered)
        throw std::logic_error(where + ": target " + detail::hex(target) + " has no layers");
    // A cube map counts its 6 faces as layers, though its immutable.depth is 0. For the other
    // targets 0 means that the number is not known here, and then only a negative layer is
    // refused.
    const GLint layers = target == GL_TEXTURE_CUBE_MAP ? 6 : std::max(immutable.depth, 0);
    // Mutable arrays are not tracked: GL's own check applies to them.
    if (layer < 0 || (layers > 0 && layer >= layers))
        throw std::out_of_range(where + ": layer " + std::to_string(layer) + " of " +
                                std::to_string(layers));
    bindImageAt(unit, layer, access, format, level);
}

// Checks and binds for both public methods. A layer of 0 or more binds that layer alone, -1 the
// whole level. The checks run from the texture itself through the formats to the context, and
// nothing is bound unless all of them pass.
void Texture::bindImageAt(GLuint unit, GLint layer, GLenum access, GLenum format,
                          GLint level) const {
    const std::string where = "Texture::bindImage of texture " + std::to_string(id);
    if (id == 0 || stored == 0)
        throw std::logic_error(where + ": it holds " + (id == 0 ? "no GL name" : "no image"));
    if (access != GL_READ_ONLY && access != GL_WRITE_ONLY && access != GL_READ_WRITE)
        throw std::invalid_argument(where + ": access " + detail::hex(access) +
                                    " is not GL_READ_ONLY, GL_WRITE_ONLY or GL_READ_WRITE");
    const detail::PixelFormat* seen = detail::findFormat(format);
    if (seen == nullptr || !seen->image)
        throw std::invalid_argument(where + ": format " + detail::formatName(format) +
                                    " is not an image format");
    const detail::PixelFormat* held = detail::findFormat(stored);
    // The two formats need not be equal, only of the same texel size: GL_RGBA8 and GL_R32UI both
    // take 4 bytes, so a shader may see one as the other.
    if (held == nullptr || held->texel != seen->texel)
        throw std::invalid_argument(
            where + ": format " + detail::formatName(format) + " (" + std::to_string(seen->texel) +
            " bytes a texel) does not fit " + detail::formatName(stored) +
            (held == nullptr ? std::string()
                             : " (" + std::to_string(held->texel) + " bytes a texel)"));
    if (level < 0)
        throw std::invalid_argument(where + ": level " + std::to_string(level) + " is below 0");
    // Comes before the query, because GL_MAX_IMAGE_UNITS is no valid name in a context without
    // image support.
    detail::requireFeature(detail::imageFeature);
    const GLint units = detail::integer(GL_MAX_IMAGE_UNITS);
    // std::max stops a negative answer from turning into a huge unsigned bound. With 8 units the
    // last valid one is 7.
    if (unit >= static_cast<GLuint>(std::max(units, 0)))
        throw std::invalid_argument(where + ": unit " + std::to_string(unit) +
                                    " is not below GL_MAX_IMAGE_UNITS " + std::to_string(units));
    const bool layered = target == GL_TEXTURE_CUBE_MAP || target == GL_TEXTURE_2D_ARRAY ||
                         target == GL_TEXTURE_3D || target == GL_TEXTURE_1D_ARRAY;
    // GL_FALSE with a layer number binds that layer as a single image. With GL_TRUE all layers are
    // bound and GL ignores the number, so 0 is passed.
    if (layer >= 0)
        glBindImageTexture(unit, id, level, GL_FALSE, layer, access, format);
    else
        glBindImageTexture(unit, id, level, layered ? GL_TRUE : GL_FALSE, 0, access, format);
}

// Asks for RGBA bytes like read, but into a GL buffer instead of memory, so the caller can fetch
// them later. On success the buffer name is not deleted here but goes into the PendingImage.
PendingImage Texture::readAsync(GLint level) const {
    const auto [width, height] = readableLevel(level);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    detail::requireName(buffer, "PendingImage", "glGenBuffers");
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (!detail::readTextureIntoBuffer(target, bindingOf(target), id, level, bytes, buffer)) {
        // No object owns the buffer yet, so it has to be deleted by hand before the throw.
        glDeleteBuffers(1, &buffer);
        throw std::runtime_error("Texture::readAsync: GL could not make a pixel-pack buffer of " +
                                 std::to_string(bytes) + " bytes");
    }
    return {buffer, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), GL_RGBA};
}

namespace {

/// GL's component type of T, for `readAs`.
template <class T>
constexpr GLenum componentType() {
    // The last branch takes whatever is left, which for the types instantiated below is
    // std::int32_t alone. A further type needs a branch of its own or it would be read as GL_INT.
    if constexpr (std::is_same_v<T, float>)
        return GL_FLOAT;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return GL_UNSIGNED_BYTE;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return GL_UNSIGNED_SHORT;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return GL_UNSIGNED_INT;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return GL_SHORT;
    else
        return GL_INT;
}

template <class T>
const char* typeName() {
    // Goes by the GL type, so the name in an error message agrees with the type that was going to
    // be asked of GL.
    switch (componentType<T>()) {
    case GL_FLOAT:
        return "float";
    case GL_UNSIGNED_BYTE:
        return "std::uint8_t";
    case GL_UNSIGNED_SHORT:
        return "std::uint16_t";
    case GL_UNSIGNED_INT:
        return "std::uint32_t";
    case GL_SHORT:
        return "std::int16_t";
    default:
        return "std::int32_t";
    }
}

/// Whether values of `type` can be read from a texture of `format`: integer formats into
/// integer types of their signedness, the others into float or unsigned normalised types.
bool readableAs(const detail::PixelFormat& format, GLenum type) {
    switch (format.kind) {
    case detail::FormatKind::unsignedInteger:
        return type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT || type == GL_UNSIGNED_INT;
    case detail::FormatKind::signedInteger:
        return type == GL_SHORT || type == GL_INT;
    case detail::FormatKind::floating:
        return type == GL_FLOAT;
    default:
        return type == GL_FLOAT || type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT;
    }
}

} // namespace

template <class T>
std::vector<T> Texture::readAs(GLint level) const {
    const auto [width, height] = readableLevel(level);
    const detail::PixelFormat* format = detail::findFormat(stored);
    constexpr GLenum type = componentType<T>();
    // A stored format that findFormat does not know is refused as well, because its channels and
    // layout could not be told.
    if (format == nullptr || !readableAs(*format, type))
        throw std::invalid_argument(
            "Cannot read level " + std::to_string(level) + " of texture " + std::to_string(id) +
            " of format " + detail::formatName(stored) + " as " + typeName<T>() + " values");
    // Counts components and not pixels: a 4 x 2 level of a two-channel format gives 16 values, row
    // after row with the channels of a pixel side by side.
    std::vector<T> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                          static_cast<std::size_t>(format->channels));
    const detail::TextureBinding bound(target, bindingOf(target), id);
    const detail::TightPacking packing;
    // The format's own client layout is requested, so the values keep its channels; read asks for
    // RGBA instead.
    glGetTexImage(target, level, format->pixelFormat, type, values.data());
    return values;
}

// The body of readAs is defined here, so these instantiations are what other source files link
// against. A new element type needs a line here and a branch in componentType and typeName.
template std::vector<float> Texture::readAs<float>(GLint) const;
template std::vector<std::uint8_t> Texture::readAs<std::uint8_t>(GLint) const;
template std::vector<std::uint16_t> Texture::readAs<std::uint16_t>(GLint) const;
template std::vector<std::uint32_t> Texture::readAs<std::uint32_t>(GLint) const;
template std::vector<std::int16_t> Texture::readAs<std::int16_t>(GLint) const;
template std::vector<std::int32_t> Texture::readAs<std::int32_t>(GLint) const;

void Texture::store(GLint layer, const TextureBuffer& image) {
    const std::string where =
        "Texture::store of layer " + std::to_string(layer) + " of texture " + std::to_string(id);
    // Depth is 0 for plain textures, for cube maps and for anything stored without allocate, so
    // all of these are turned away.
    if (immutable.depth == 0)
        throw std::logic_error(where + ": it has no layered storage (allocate it with layers)");
    if (layer < 0 || layer >= immutable.depth)
        throw std::out_of_range(where + ": it has " + std::to_string(immutable.depth) + " layers");
    // The fit must be exact, because writeLayer takes the sides from immutable and not from the
    // image; a smaller image would make GL read past its end.
    if (!storable(image) || static_cast<GLsizei>(image.width()) != immutable.width ||
        static_cast<GLsizei>(image.height()) != immutable.height ||
        sizedOf(image.format()) != sizedOf(stored))
        throw std::invalid_argument(
            where + ": an image of " + std::to_string(image.width()) + " x " +
            std::to_string(image.height()) + " " + detail::formatName(image.format()) +
            " does not fit its " + std::to_string(immutable.width) + " x " +
            std::to_string(immutable.height) + " " + detail::formatName(stored));
    writeLayer(layer, image);
    // One new layer makes the chain of the whole texture be built again, so many calls in a row
    // repeat that work. storeLayers writes all layers first and does it once.
    if (sampling.mipmaps && immutable.levels > 1)
        glGenerateMipmap(target);
}

// Checks nothing: callers have already matched the layer, sides and format. It leaves the texture
// bound, and the glGenerateMipmap calls after it depend on that.
void Texture::writeLayer(GLint layer, const TextureBuffer& image) const {
    glBindTexture(target, id);
    const detail::TightUnpacking unpacking;
    glTexSubImage3D(target, 0, 0, 0, layer, immutable.width, immutable.height, 1, image.format(),
                    GL_UNSIGNED_BYTE, image.data_ptr());
}

void Texture::storeLayers(const std::vector<std::filesystem::path>& files, bool flip) {
    if (target != GL_TEXTURE_2D_ARRAY && target != GL_TEXTURE_3D)
        throw std::logic_error(
            "Texture::storeLayers needs a GL_TEXTURE_2D_ARRAY or GL_TEXTURE_3D texture, not " +
            detail::hex(target));
    if (files.empty())
        throw std::invalid_argument("Texture::storeLayers: no files");
    // All files are loaded and compared before GL is touched, so a bad file leaves the texture as
    // it was. The price is that all the images are in memory at once.
    std::vector<TextureBuffer> layers(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        layers[i].load(files[i], flip);
        const TextureBuffer& first = layers[0];
        if (layers[i].width() != first.width() || layers[i].height() != first.height() ||
            layers[i].format() != first.format())
            throw std::invalid_argument(
                "Texture layer " + std::to_string(i) + " " + files[i].string() + " is " +
                std::to_string(layers[i].width()) + " x " + std::to_string(layers[i].height()) +
                " " + detail::formatName(layers[i].format()) + ", not " +
                std::to_string(first.width()) + " x " + std::to_string(first.height()) + " " +
                detail::formatName(first.format()) + " as layer 0");
    }
    const auto width = static_cast<GLsizei>(layers[0].width());
    const auto height = static_cast<GLsizei>(layers[0].height());
    // A 3D texture's chain also halves its depth.
    const GLsizei depth = target == GL_TEXTURE_3D ? static_cast<GLsizei>(layers.size()) : 1;
    // The same halving count that allocateStorage uses for its limit, so the result is accepted
    // there: 64 x 64 in an array gives 7 levels. With mipmaps off it stays at 1.
    GLsizei levels = 1;
    if (sampling.mipmaps)
        for (GLsizei side = std::max({width, height, depth}); side > 1; side /= 2)
            ++levels;
    // glTexStorage takes sized formats only, hence sizedOf, which turns GL_RGB into GL_RGB8.
    // allocate makes a new name each time, so a second call may bring other sides or another
    // number of files.
    allocate(width, height, static_cast<GLsizei>(layers.size()), levels,
             sizedOf(layers[0].format()));
    // Checked above: every layer fits. The chain is made once, after the last.
    for (std::size_t i = 0; i < layers.size(); ++i)
        writeLayer(static_cast<GLint>(i), layers[i]);
    if (levels > 1)
        glGenerateMipmap(target);
}

TextureBuffer Texture::readLayer(GLint layer, GLint level) const {
    const std::string where = "Cannot read layer " + std::to_string(layer) + " of level " +
                              std::to_string(level) + " of texture " + std::to_string(id);
    if (immutable.depth == 0)
        throw std::logic_error(where + ": it has no layered storage");
    // A 3D texture's slices halve with its levels; an array's layers do not.
    const GLsizei depth = target == GL_TEXTURE_3D
                              ? std::max(immutable.depth >> std::max(level, 0), 1)
                              : immutable.depth;
    if (level < 0 || level >= immutable.levels || layer < 0 || layer >= depth)
        throw std::out_of_range(where + ": it has " + std::to_string(immutable.levels) +
                                " levels and " + std::to_string(depth) + " layers there");
    // A side of 5 at level 3 shifts to 0 and is raised to 1, as GL keeps the short side of a chain
    // at 1 while the longer one still shrinks.
    const GLsizei width = std::max(immutable.width >> level, 1);
    const GLsizei height = std::max(immutable.height >> level, 1);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height) * 4);
    const detail::TightPacking packing;
    // Takes the texture by name, so the caller's binding is not touched. The size passed with the
    // pointer bounds what GL may write, and the depth of 1 picks out the single layer.
    glGetTextureSubImage(id, level, 0, 0, layer, width, height, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(bytes.size()), bytes.data());
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), GL_RGBA,
            std::move(bytes)};
}

// Makes a second texture over the same storage: pixels written through one show in the other,
// while each has its own sampling. It starts with this texture's slot.
Texture Texture::view(GLenum viewTarget, GLint firstLevel, GLsizei levels, GLint firstLayer,
                      GLsizei layers) const {
    const std::string what = "Cannot make a view of texture " + std::to_string(id);
    if (immutable.levels == 0)
        throw std::logic_error(what + ": it has no immutable storage (allocate it first)");
    // A cube map's faces count as its layers.
    const GLsizei available = target == GL_TEXTURE_CUBE_MAP ? 6 : std::max(immutable.depth, 1);
    // Each range may end at the limit but not beyond: of 4 levels, 1 + 3 passes and 2 + 3 does
    // not. A texture without layers counts as having one, so firstLayer 0 and layers 1 fit it.
    if (levels < 1 || layers < 1 || firstLevel < 0 || firstLayer < 0 ||
        firstLevel + levels > immutable.levels || firstLayer + layers > available)
        throw std::invalid_argument(what + ": levels " + std::to_string(firstLevel) + " + " +
                                    std::to_string(levels) + " and layers " +
                                    std::to_string(firstLayer) + " + " + std::to_string(layers) +
                                    " go beyond its " + std::to_string(immutable.levels) +
                                    " levels and " + std::to_string(available) + " layers");
    // made owns its name from here on, so the throw below also deletes it. glTextureView wants a
    // name that was never bound; the constructor only generates one, and the first bind follows
    // the call.
    Texture made(slot, viewTarget);
    glTextureView(made.id, viewTarget, id, stored, static_cast<GLuint>(firstLevel),
                  static_cast<GLuint>(levels), static_cast<GLuint>(firstLayer),
                  static_cast<GLuint>(layers));
    glBindTexture(viewTarget, made.id);
    // A view that GL made is immutable like its source, so the flag tells whether glTextureView
    // succeeded, for instance when viewTarget does not suit the texture.
    GLint immutableView = GL_FALSE;
    glGetTexParameteriv(viewTarget, GL_TEXTURE_IMMUTABLE_FORMAT, &immutableView);
    if (immutableView != GL_TRUE)
        throw std::runtime_error(what + ".");
    // Only these targets record a depth; for a view of another kind it is 0, and the layer methods
    // refuse it.
    const bool layered = viewTarget == GL_TEXTURE_2D_ARRAY || viewTarget == GL_TEXTURE_3D;
    // Set before finishStore, which looks at the format to keep nearest filters on integer
    // textures.
    made.stored = stored;
    // Sizes are those of the view's own level 0: a view from level 2 of a 64 x 32 texture starts
    // at 16 x 8.
    made.immutable = {std::max(immutable.width >> firstLevel, 1),
                      std::max(immutable.height >> firstLevel, 1), levels, layered ? layers : 0};
    // The levels already hold pixels shared with the source, and building a chain here would
    // overwrite them.
    made.sampling.mipmaps = false;
    made.finishStore(defaultWraping, defaultFilter, 3);
    // Back on for later stores into the view.
    made.sampling.mipmaps = true;
    return made;
}

} // namespace tovra
