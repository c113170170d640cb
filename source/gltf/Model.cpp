/*
 * Loads a glTF file into GPU buffers and textures and draws it with a program the caller passes.
 * The constructor parses the file with tinygltf, then builds textures, materials, mesh primitives
 * and node placements in that order, because later stages check their indices against what earlier
 * ones made. Accessor data passes through Reader, which checks it and returns plain vectors to be
 * interleaved and uploaded. Walking the scene's nodes flattens the hierarchy into a list of
 * primitive indices with world matrices, and drawing is a loop over that list. The checks report a
 * bad file through a std::runtime_error naming it.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <numeric>
#include <stdexcept>
#include <string>
#include <tiny_gltf.h>
#include <utility>

#include <tovra/ElementBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/gltf/Model.hpp>

namespace tovra::gltf {

/// One primitive on the GPU: the vertex array first, so that it outlives its buffers.
struct Model::Primitive {
    VertexArray vertexArray{false};
    VerticeBuffer vertices;
    ElementBuffer elements;
    GLenum mode;
    // Index into the model's materials; negative when the primitive has none, which draw()
    // replaces with plain white.
    int material;

    // The layout is 3 + 3 + 2 = 8 floats per vertex (position, normal, texture coordinates), so
    // `interleaved` has to be packed in that order. A change here needs the same change in the
    // loop of the Model constructor that fills the vector.
    Primitive(const std::vector<float>& interleaved, const std::vector<unsigned>& indices,
              GLenum mode, int material)
        : vertices(vertexArray, {layout::VEC3, layout::VEC3, layout::VEC2}, interleaved,
                   EditMode::STATIC)
        , elements(vertexArray, indices, EditMode::STATIC)
        , mode(mode)
        , material(material) {}
};

namespace {

/// Reads one file: the parts of the scene it uses, checked as they are read.
class Reader {
public:
    Reader(const std::filesystem::path& file, const tinygltf::Model& model)
        : file(file)
        , model(model) {}

    // Returns the exception instead of throwing it, so that callers write `throw` themselves and
    // the compiler sees that control ends there.
    [[nodiscard]] std::runtime_error failure(const std::string& what) const {
        return std::runtime_error("glTF model " + file.string() + ": " + what);
    }

    /// The accessor's elements as floats, `components` per element: floats, or for
    /// `normalisedBytes` also normalised unsigned bytes and shorts (as TEXCOORD_n may be).
    [[nodiscard]] std::vector<float> floats(int index, int type, bool normalisedBytes,
                                            const std::string& what) const {
        const tinygltf::Accessor& accessor = at(index, what);
        const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(type));
        const int kind = accessor.componentType;
        const bool allowed = kind == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                             (normalisedBytes && accessor.normalized &&
                              (kind == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                               kind == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT));
        // Has to come before elements(), which computes sizes from the type and component type and
        // relies on both being valid.
        if (accessor.type != type || !allowed)
            throw failure(what + ": " + described(index, accessor) + " is not supported");
        const Elements source = elements(accessor, what);
        std::vector<float> values(accessor.count * static_cast<std::size_t>(components));
        source.each(accessor.count, [&](std::size_t element, const unsigned char* bytes) {
            for (std::size_t c = 0; c < static_cast<std::size_t>(components); ++c) {
                float value = 0.0f;
                if (kind == TINYGLTF_COMPONENT_TYPE_FLOAT) {
                    // Copied with memcpy because an offset or stride from the file need not leave
                    // the bytes aligned for a float.
                    std::memcpy(&value, bytes + 4 * c, sizeof value);
                } else if (kind == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                    // Maps the full byte range onto 0 to 1: 0 gives 0.0, 51 gives 0.2, 255 gives
                    // 1.0. Shorts below do the same with 65535.
                    value = static_cast<float>(bytes[c]) / 255.0f;
                } else {
                    std::uint16_t word = 0;
                    std::memcpy(&word, bytes + 2 * c, sizeof word);
                    value = static_cast<float>(word) / 65535.0f;
                }
                // Elements are packed without gaps whatever the source stride was: for a VEC3,
                // component 1 of element 2 lands at 2 * 3 + 1 = 7.
                values[element * static_cast<std::size_t>(components) + c] = value;
            }
        });
        return values;
    }

    /// The accessor's scalar unsigned integers (indices).
    [[nodiscard]] std::vector<unsigned> indices(int index, const std::string& what) const {
        // Widens 8-, 16- and 32-bit indices to one type, so that the callers handle a single index
        // format. The values are not compared with a vertex count here; the Model constructor does
        // that once it knows the count.
        const tinygltf::Accessor& accessor = at(index, what);
        const int kind = accessor.componentType;
        if (accessor.type != TINYGLTF_TYPE_SCALAR ||
            (kind != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             kind != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
             kind != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            throw failure(what + ": " + described(index, accessor) +
                          " is not supported for indices");
        const Elements source = elements(accessor, what);
        std::vector<unsigned> values(accessor.count);
        source.each(accessor.count, [&](std::size_t element, const unsigned char* bytes) {
            if (kind == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                values[element] = bytes[0];
            } else if (kind == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                std::uint16_t word = 0;
                std::memcpy(&word, bytes, sizeof word);
                values[element] = word;
            } else {
                std::uint32_t word = 0;
                std::memcpy(&word, bytes, sizeof word);
                values[element] = word;
            }
        });
        return values;
    }

    // Lets a caller compare element counts before it reads the data. A missing or sparse accessor
    // throws here just as it would when read.
    [[nodiscard]] std::size_t count(int index, const std::string& what) const {
        return at(index, what).count;
    }

private:
    /// "accessor 2 of type VEC3 and component type FLOAT", glTF's words (numbers it has none for).
    [[nodiscard]] static std::string described(int index, const tinygltf::Accessor& accessor) {
        // Types and component types can share one table because tinygltf's numbers for the two do
        // not overlap.
        static const std::pair<int, const char*> names[] = {
            {TINYGLTF_TYPE_SCALAR, "SCALAR"},
            {TINYGLTF_TYPE_VEC2, "VEC2"},
            {TINYGLTF_TYPE_VEC3, "VEC3"},
            {TINYGLTF_TYPE_VEC4, "VEC4"},
            {TINYGLTF_TYPE_MAT2, "MAT2"},
            {TINYGLTF_TYPE_MAT3, "MAT3"},
            {TINYGLTF_TYPE_MAT4, "MAT4"},
            {TINYGLTF_COMPONENT_TYPE_BYTE, "BYTE"},
            {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, "UNSIGNED_BYTE"},
            {TINYGLTF_COMPONENT_TYPE_SHORT, "SHORT"},
            {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, "UNSIGNED_SHORT"},
            {TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, "UNSIGNED_INT"},
            {TINYGLTF_COMPONENT_TYPE_FLOAT, "FLOAT"},
        };
        const auto name = [](int code) {
            for (const auto& [number, word] : names)
                if (number == code)
                    return std::string(word);
            // A code outside the table, such as that of DOUBLE, is printed as its number, so the
            // message still says what the file held.
            return std::to_string(code);
        };
        return "accessor " + std::to_string(index) + " of type " + name(accessor.type) +
               " and component type " + name(accessor.componentType);
    }

    // The common entry to the accessors for floats(), indices() and count(). Sparse accessors are
    // refused because their replacement values are stored apart from the buffer view, and
    // elements() would return the data without them.
    [[nodiscard]] const tinygltf::Accessor& at(int index, const std::string& what) const {
        if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
            throw failure(what + ": no accessor " + std::to_string(index));
        const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(index)];
        if (accessor.sparse.isSparse)
            throw failure(what + ": accessor " + std::to_string(index) +
                          " is sparse, which is not supported");
        return accessor;
    }

    /// Where an accessor's elements are: the first one's bytes and the step to the next.
    struct Elements {
        const unsigned char* first;
        // In bytes. 0 makes every element read the same bytes, which is how an accessor without a
        // buffer view is served.
        std::size_t stride;

        /// Calls `visit(element, bytes)` for each of `count` elements.
        template <class Visit>
        void each(std::size_t count, const Visit& visit) const {
            for (std::size_t element = 0; element < count; ++element)
                visit(element, first + element * stride);
        }
    };

    /// The accessor's elements, all of them checked to lie in its buffer view and buffer
    /// (before anything of the size of its count is allocated); an accessor without a buffer
    /// view reads as zeros. Its type and component type must be valid (the callers check).
    [[nodiscard]] Elements elements(const tinygltf::Accessor& accessor,
                                    const std::string& what) const {
        // The largest element, a MAT4 of floats.
        static constexpr unsigned char zeros[64] = {};
        // A stride of 0 keeps each() on the same 64 zero bytes for any count. The array is static,
        // so the pointer stays valid after the return.
        if (accessor.bufferView < 0)
            return {zeros, 0};
        // Bytes in one element: a VEC3 of floats takes 4 * 3 = 12.
        const std::size_t size = static_cast<std::size_t>(tinygltf::GetComponentSizeInBytes(
                                     static_cast<std::uint32_t>(accessor.componentType))) *
                                 static_cast<std::size_t>(tinygltf::GetNumComponentsInType(
                                     static_cast<std::uint32_t>(accessor.type)));
        if (static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size())
            throw failure(what + ": no buffer view " + std::to_string(accessor.bufferView));
        const auto& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
            throw failure(what + ": buffer view " + std::to_string(accessor.bufferView) +
                          ": no buffer " + std::to_string(view.buffer));
        const auto& buffer = model.buffers[static_cast<std::size_t>(view.buffer)];
        const int declared = accessor.ByteStride(view);
        // A stride that is not positive falls back to tightly packed elements, which also keeps
        // the division below from dividing by zero.
        const std::size_t stride = declared > 0 ? static_cast<std::size_t>(declared) : size;
        // Compared without overflowing, whatever the file's numbers.
        const std::size_t limit =
            view.byteLength > buffer.data.size() - std::min(view.byteOffset, buffer.data.size())
                ? buffer.data.size()
                : view.byteOffset + view.byteLength;
        const std::size_t start = view.byteOffset + accessor.byteOffset;
        // The last element needs its own size but not a whole stride. With size 12, stride 16,
        // start 0 and limit 60, (60 - 12) / 16 = 3, so 4 elements fit: the last one covers bytes
        // 48 to 60, although 4 * 16 would be 64. Dividing avoids the overflow that multiplying a
        // huge count by the stride could cause.
        if (view.byteOffset > limit || accessor.byteOffset > limit || start > limit ||
            (accessor.count > 0 &&
             (size > limit - start || accessor.count - 1 > (limit - start - size) / stride)))
            throw failure(what + ": its accessor reaches past the end of buffer " +
                          std::to_string(view.buffer));
        // Points into the model's own buffer, so it is valid while the model lives and that buffer
        // is not resized.
        return {buffer.data.data() + start, stride};
    }

    // Both are borrowed: the path and the parsed model must outlive the reader. In the Model
    // constructor they are a parameter and a local declared before it.
    const std::filesystem::path& file;
    const tinygltf::Model& model;
};

// A node's transform relative to its parent: its explicit matrix if it has one, otherwise
// translation, rotation and scale combined. Parts the node leaves out count as identity.
glm::mat4 localMatrix(const tinygltf::Node& node) {
    // glTF and glm both store matrices column by column, so the 16 numbers are copied in order
    // without transposing.
    if (node.matrix.size() == 16) {
        glm::mat4 matrix(1.0f);
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(matrix)[i] =
                static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
        return matrix;
    }
    // Multiplying in the order translation, rotation, scale applies the scale to a point first.
    // With scale 2 and translation (1, 0, 0), the point (1, 0, 0) goes to (3, 0, 0); the reverse
    // order would give (4, 0, 0).
    glm::mat4 matrix(1.0f);
    if (node.translation.size() == 3)
        matrix = glm::translate(matrix, glm::vec3(static_cast<float>(node.translation[0]),
                                                  static_cast<float>(node.translation[1]),
                                                  static_cast<float>(node.translation[2])));
    // glTF stores a quaternion as x, y, z, w while this constructor takes w first, hence index 3
    // in front.
    if (node.rotation.size() == 4)
        matrix = matrix * glm::mat4_cast(glm::quat(static_cast<float>(node.rotation[3]),
                                                   static_cast<float>(node.rotation[0]),
                                                   static_cast<float>(node.rotation[1]),
                                                   static_cast<float>(node.rotation[2])));
    if (node.scale.size() == 3)
        matrix = glm::scale(matrix, glm::vec3(static_cast<float>(node.scale[0]),
                                              static_cast<float>(node.scale[1]),
                                              static_cast<float>(node.scale[2])));
    return matrix;
}

bool known(int mode, std::initializer_list<int> modes) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

/// The base-colour texture: the image as RGBA bytes in GL_SRGB8_ALPHA8, with the sampler.
/// `warning` is what tinygltf said while loading, which is where it reports an image file it
/// could not read.
Texture colourTexture(const Reader& reader, const tinygltf::Model& model, int index,
                      const std::string& warning) {
    const std::string what = "texture " + std::to_string(index);
    if (index < 0 || static_cast<std::size_t>(index) >= model.textures.size())
        throw reader.failure("no " + what);
    const tinygltf::Texture& texture = model.textures[static_cast<std::size_t>(index)];
    if (texture.source < 0 || static_cast<std::size_t>(texture.source) >= model.images.size())
        throw reader.failure(what + " has no image");
    const tinygltf::Image& image = model.images[static_cast<std::size_t>(texture.source)];
    // Has to run before the pixel count is computed: a negative width cast to std::size_t would
    // become a huge number. The loader's warning is attached because it may hold the reason.
    if (image.image.empty() && image.width < 0)
        throw reader.failure("image " + std::to_string(texture.source) + " (" +
                             (image.uri.empty() ? image.name : image.uri) +
                             ") cannot be read: " + warning);
    const auto pixels =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // The size comparison guarantees that the copy below, which reads `component` bytes for each
    // pixel, stays inside the decoded image.
    if (image.bits != 8 || image.component < 1 || image.component > 4 || pixels == 0 ||
        image.image.size() < pixels * static_cast<std::size_t>(image.component))
        throw reader.failure("image " + std::to_string(texture.source) + " of " +
                             std::to_string(image.bits) + " bits and " +
                             std::to_string(image.component) +
                             " channels is not supported (8-bit images only)");
    // Filling with 255 makes pixels opaque when the image has no alpha: RGB 10, 20, 30 becomes 10,
    // 20, 30, 255, and a single grey channel of 80 ends up as 80, 80, 80, 255.
    std::vector<std::uint8_t> rgba(pixels * 4, 255);
    const auto channels = static_cast<std::size_t>(image.component);
    for (std::size_t p = 0; p < pixels; ++p)
        for (std::size_t c = 0; c < channels; ++c)
            rgba[p * 4 + (channels < 3 && c == 0 ? 0 : c)] = image.image[p * channels + c];
    if (channels < 3)
        for (std::size_t p = 0; p < pixels; ++p)
            rgba[p * 4 + 1] = rgba[p * 4 + 2] = rgba[p * 4];

    // These values stand when the texture names no sampler: repeat in both directions, and -1 for
    // a filter that is not set, which is replaced by a linear default below.
    int wrapS = TINYGLTF_TEXTURE_WRAP_REPEAT;
    int wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
    int minFilter = -1;
    int magFilter = -1;
    if (texture.sampler >= 0) {
        if (static_cast<std::size_t>(texture.sampler) >= model.samplers.size())
            throw reader.failure(what + ": no sampler " + std::to_string(texture.sampler));
        const tinygltf::Sampler& sampler =
            model.samplers[static_cast<std::size_t>(texture.sampler)];
        wrapS = sampler.wrapS;
        wrapT = sampler.wrapT;
        minFilter = sampler.minFilter;
        magFilter = sampler.magFilter;
    }
    // glTF uses GL's own enum numbers for wrapping and filtering, so values from the file can be
    // compared with GL constants and cast directly.
    const std::initializer_list<int> wraps = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT};
    if (!known(wrapS, wraps) || !known(wrapT, wraps))
        throw reader.failure(what + ": wrap modes " + std::to_string(wrapS) + ", " +
                             std::to_string(wrapT) + " are not supported");
    // Mipmaps are wanted when the minifying filter reads them, which includes the default chosen
    // for -1. GL_LINEAR or GL_NEAREST does without them.
    const bool mipmaps =
        minFilter == -1 || known(minFilter, {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                             GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR});
    Texture result(0, GL_TEXTURE_2D);
    result.setWraping(static_cast<Texture::Wraping>(wrapS), 1);
    result.setWraping(static_cast<Texture::Wraping>(wrapT), 2);
    try {
        result.setFiltering(minFilter == -1 ? GL_LINEAR_MIPMAP_LINEAR
                                            : static_cast<GLenum>(minFilter),
                            magFilter == -1 ? GL_LINEAR : static_cast<GLenum>(magFilter));
    } catch (const std::invalid_argument& refused) {
        // known() does not vet the magnifying filter, nor an odd minifying one. A refusal by
        // setFiltering is turned into the reader's exception, so that the message names the file
        // and the texture.
        throw reader.failure(what + ": " + refused.what());
    }
    result.setMipmapping(mipmaps);
    // The sRGB format makes GL convert the colour channels to linear when sampled, while alpha
    // stays as stored. Four bytes per pixel also keep rows of any width a multiple of 4, which is
    // GL's default row alignment for uploads.
    result.store(image.width, image.height, rgba.data(), GL_SRGB8_ALPHA8, GL_RGBA,
                 GL_UNSIGNED_BYTE);
    return result;
}

} // namespace

Model::Model(const std::filesystem::path& file) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error;
    std::string warning;
    // The extension alone picks the loader; the file's contents are not inspected.
    const bool binary = file.extension() == ".glb" || file.extension() == ".GLB";
    const bool read = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, file.string())
                             : loader.LoadASCIIFromFile(&model, &error, &warning, file.string());
    const Reader reader(file, model);
    // tinygltf ends its messages with a line break, and puts one between its warnings.
    for (std::string* text : {&error, &warning}) {
        // Trimming comes first, so that a final line break does not turn into a trailing "; " in
        // the message.
        while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
            text->pop_back();
        for (std::size_t at = text->find('\n'); at != std::string::npos; at = text->find('\n', at))
            text->replace(at, 1, "; ");
    }
    if (!read)
        throw reader.failure(error.empty() ? std::string("cannot be read") : error);
    // An extension listed as required is one the file cannot be shown correctly without, so
    // loading stops. Extensions that are merely used are not looked at.
    if (!model.extensionsRequired.empty()) {
        std::string names;
        for (const std::string& name : model.extensionsRequired)
            names += (names.empty() ? "" : ", ") + name;
        throw reader.failure("required extensions are not supported: " + names);
    }

    // One entry per glTF texture, in file order, so a glTF texture index is also an index into
    // `images`. Textures that no material uses are converted too, and a bad one among them fails
    // the load.
    for (std::size_t t = 0; t < model.textures.size(); ++t)
        images.push_back(colourTexture(reader, model, static_cast<int>(t), warning));
    for (const tinygltf::Material& material : model.materials) {
        Material ours;
        const std::size_t number = materials.size();
        const auto& factor = material.pbrMetallicRoughness.baseColorFactor;
        // With any other number of factors, the default that Material gives itself stays.
        if (factor.size() == 4)
            ours.baseColour =
                glm::vec4(static_cast<float>(factor[0]), static_cast<float>(factor[1]),
                          static_cast<float>(factor[2]), static_cast<float>(factor[3]));
        const tinygltf::TextureInfo& map = material.pbrMetallicRoughness.baseColorTexture;
        // TEXCOORD_0 is the one coordinate set uploaded with the vertices, so a map that asks for
        // another could not be drawn correctly. Without a map the set does not matter.
        if (map.index >= 0 && map.texCoord != 0)
            throw reader.failure("material \"" + material.name + "\": TEXCOORD_" +
                                 std::to_string(map.texCoord) +
                                 " for the base colour is not supported");
        // Compared as int so that -1, meaning no map, passes; cast to std::size_t it would look
        // like a huge index.
        if (map.index >= static_cast<int>(images.size()))
            throw reader.failure("material " + std::to_string(number) + ": no texture " +
                                 std::to_string(map.index));
        ours.map = map.index;
        // Added in file order, so a primitive's glTF material index works here unchanged.
        materials.push_back(ours);
    }

    // Each mesh's primitives, made once however many nodes use the mesh.
    std::vector<std::vector<std::size_t>> meshPrimitives;
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        // Holds positions in `primitives`: if mesh 0 has two primitives and mesh 1 has one, the
        // lists are {0, 1} and {2}. The reference stays valid because the outer vector does not
        // grow again until the next mesh.
        std::vector<std::size_t>& made = meshPrimitives.emplace_back();
        for (std::size_t p = 0; p < model.meshes[m].primitives.size(); ++p) {
            const tinygltf::Primitive& primitive = model.meshes[m].primitives[p];
            const std::string what =
                "mesh " + std::to_string(m) + " primitive " + std::to_string(p);
            // glTF numbers its modes as GL does, from GL_POINTS at 0 to GL_TRIANGLE_FAN at 6,
            // which is what makes the cast to GLenum below valid.
            if (!known(primitive.mode, {0, 1, 2, 3, 4, 5, 6}))
                throw reader.failure(what + ": primitive mode " + std::to_string(primitive.mode) +
                                     " is not supported");
            const auto attribute = [&](const char* name) {
                const auto found = primitive.attributes.find(name);
                return found == primitive.attributes.end() ? -1 : found->second;
            };
            const int position = attribute("POSITION");
            if (position < 0)
                throw reader.failure(what + " has no POSITION");
            const std::vector<float> positions =
                reader.floats(position, TINYGLTF_TYPE_VEC3, false, what + " POSITION");
            // The vertex count that the other attributes and the indices are checked against.
            const std::size_t count = positions.size() / 3;
            // Reads an attribute that may be absent, in which case each vertex gets zeros. `width`
            // has to be the number of components of `type`, since the interleaving below steps
            // through both cases alike.
            const auto optional = [&](const char* name, int type, bool bytes, std::size_t width) {
                const int index = attribute(name);
                if (index < 0)
                    return std::vector<float>(count * width, 0.0f);
                // The interleaving loop uses the same vertex number for all three arrays, so a
                // shorter attribute would be read past its end.
                if (reader.count(index, what) != count)
                    throw reader.failure(what + ": " + name + " has " +
                                         std::to_string(reader.count(index, what)) +
                                         " elements, POSITION " + std::to_string(count));
                return reader.floats(index, type, bytes, what + " " + name);
            };
            const std::vector<float> normals = optional("NORMAL", TINYGLTF_TYPE_VEC3, false, 3);
            const std::vector<float> coordinates =
                optional("TEXCOORD_0", TINYGLTF_TYPE_VEC2, true, 2);
            std::vector<float> interleaved;
            interleaved.reserve(count * 8);
            // Vertex 1 takes floats 3 to 5 of the positions and of the normals and floats 2 to 3
            // of the coordinates, and fills floats 8 to 15 of the result.
            for (std::size_t v = 0; v < count; ++v) {
                interleaved.insert(interleaved.end(),
                                   positions.begin() + static_cast<std::ptrdiff_t>(3 * v),
                                   positions.begin() + static_cast<std::ptrdiff_t>(3 * v + 3));
                interleaved.insert(interleaved.end(),
                                   normals.begin() + static_cast<std::ptrdiff_t>(3 * v),
                                   normals.begin() + static_cast<std::ptrdiff_t>(3 * v + 3));
                interleaved.insert(interleaved.end(),
                                   coordinates.begin() + static_cast<std::ptrdiff_t>(2 * v),
                                   coordinates.begin() + static_cast<std::ptrdiff_t>(2 * v + 2));
            }
            std::vector<unsigned> indices;
            if (primitive.indices >= 0) {
                indices = reader.indices(primitive.indices, what + " indices");
                // An index past the vertices would make the GPU fetch outside the vertex buffer
                // when drawing, so it is refused before the upload.
                for (const unsigned index : indices)
                    if (index >= count)
                        throw reader.failure(what + ": index " + std::to_string(index) +
                                             " past its " + std::to_string(count) + " vertices");
            } else {
                // Without indices the vertices are used in order: 4 vertices get 0, 1, 2, 3. Every
                // primitive can then be drawn through its element buffer.
                indices.resize(count);
                std::iota(indices.begin(), indices.end(), 0U);
            }
            // A negative index passes: it means no material, and draw() handles it.
            if (primitive.material >= static_cast<int>(materials.size()))
                throw reader.failure(what + ": no material " + std::to_string(primitive.material));
            // Recorded before the primitive is added, while the size still equals the index it is
            // about to get.
            made.push_back(primitives.size());
            primitives.push_back(std::make_unique<Primitive>(
                interleaved, indices, static_cast<GLenum>(primitive.mode), primitive.material));
        }
    }

    // Adds a node and its descendants to `placed`. The lambda receives itself as `self` because it
    // cannot refer to its own name, and the return type is spelled out because the recursive call
    // needs it before it could be deduced.
    const auto place = [&](const auto& self, int index, const glm::mat4& parent,
                           int depth) -> void {
        // The depth limit also ends a cycle in the node graph: a root is at depth 0, so a node
        // that lists itself as its child is refused at depth 65 instead of recursing until the
        // stack runs out.
        if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size() || depth > 64)
            throw reader.failure("node " + std::to_string(index) +
                                 " does not exist or nests too deep");
        const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(index)];
        // The parent goes on the left, so the node's own transform applies first. A parent moved
        // by (1, 0, 0) and a child by (0, 2, 0) put the child at (1, 2, 0).
        const glm::mat4 matrix = parent * localMatrix(node);
        if (node.mesh >= 0) {
            if (static_cast<std::size_t>(node.mesh) >= meshPrimitives.size())
                throw reader.failure("node " + std::to_string(index) + ": no mesh " +
                                     std::to_string(node.mesh));
            // A mesh used by two nodes gets two placements that share its primitives and differ in
            // the matrix.
            for (const std::size_t primitive : meshPrimitives[static_cast<std::size_t>(node.mesh)])
                placed.push_back({primitive, matrix});
        }
        for (const int child : node.children)
            self(self, child, matrix, depth + 1);
    };
    // A file without scenes loads but places nothing, so draw() has nothing to draw. A negative
    // default scene, tinygltf's mark for none given, selects scene 0.
    if (!model.scenes.empty()) {
        const auto scene = static_cast<std::size_t>(std::max(model.defaultScene, 0));
        if (scene >= model.scenes.size())
            throw reader.failure("no scene " + std::to_string(scene));
        for (const int root : model.scenes[scene].nodes)
            place(place, root, glm::mat4(1.0f), 0);
    }

    // Stands in where there is no base-colour map. Its texel reads as 1 in each channel, so a
    // shader that multiplies the map by uBaseColour gets that colour unchanged and needs no
    // separate case.
    white = std::make_unique<Texture>(0, GL_TEXTURE_2D);
    white->setMipmapping(false);
    white->setSmoothing(false);
    const std::uint8_t opaque[4] = {255, 255, 255, 255};
    white->store(1, 1, opaque, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
}

// The destructor and the moves are defined here because Primitive is complete only in this source
// file, and destroying the owned primitives requires the complete type.
Model::~Model() = default;
Model::Model(Model&&) noexcept = default;
Model& Model::operator=(Model&&) noexcept = default;

// Draws the placements in the order the node walk produced them, with no sorting by depth or
// transparency. Needs a current GL context, and does not restore the program, texture or vertex
// array that was bound before.
void Model::draw(const Program& program) const {
    program.use();
    // The sampler's unit has to agree with the unit passed to map.bind() below; both are 0.
    program.setUniformIfActive("uBaseColourMap", 0);
    glActiveTexture(GL_TEXTURE0);
    for (const Placed& item : placed) {
        const Primitive& primitive = *primitives[item.primitive];
        program.setUniformIfActive("uModel", item.matrix);
        // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a
        // scale of (2, 1, 1) multiplies normals by (0.5, 1, 1). Cutting the result to 3 x 3 drops
        // the translation. The shader still has to normalise, since lengths change.
        program.setUniformIfActive("uNormalMatrix",
                                   glm::mat3(glm::transpose(glm::inverse(item.matrix))));
        const Material* material = primitive.material >= 0
                                       ? &materials[static_cast<std::size_t>(primitive.material)]
                                       : nullptr;
        program.setUniformIfActive("uBaseColour",
                                   material != nullptr ? material->baseColour : glm::vec4(1.0f));
        // White serves both a primitive without a material and a material without a map; the
        // latter keeps its own base colour.
        const Texture& map = material != nullptr && material->map >= 0
                                 ? images[static_cast<std::size_t>(material->map)]
                                 : *white;
        map.bind(0);
        // Bound before the draw because a GL vertex array holds both the attribute layout and the
        // index buffer binding that an indexed draw reads.
        primitive.vertexArray.bind();
        primitive.elements.draw(primitive.mode);
    }
}

} // namespace tovra::gltf
