/*
 * Builds one small scene in memory and encodes it as glTF in two layouts: a .gltf with separate
 * buffer and image files, and a single .glb. The in-memory scene supplies the vertex data and
 * texels, and the byte ranges recorded while packing them feed the JSON text. Node transforms,
 * material factors, accessor counts and bounds are written out again as JSON literals, so a change
 * to the geometry or placement has to be made in both places.
 */
#include "GltfScene.hpp"

#include <cstring>
#include <fstream>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "Files.hpp"

namespace tovra::test::gltf {

namespace {

// Node 2's matrix, as the file gives it: column by column.
const float nestedMatrix[16] = {0.4f, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 1, 0, 0, 0.1f, 0, 1};

Scene make() {
    Scene made;
    made.quad.positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    made.quad.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    made.quad.coordinates = {0, 0, 1, 0, 1, 1, 0, 1};
    made.quad.indices = {0, 1, 2, 0, 2, 3};
    // Translation times scale, the order glTF gives a node's separate properties: corner (1, 1, 0)
    // is scaled to (0.4, 0.4, 0), then moved to (-0.05, 0.4, 0).
    made.quad.matrix = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-0.45f, 0.0f, 0.0f)),
                                  glm::vec3(0.4f, 0.4f, 1.0f));
    made.quad.colour = glm::vec4(1.0f);
    made.quad.textured = true;

    made.triangle.positions = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
    made.triangle.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    made.triangle.indices = {0, 1, 2};
    // Parent times child, since node 2 hangs under node 1. The translations add up to (0.45, 0.1,
    // 0).
    made.triangle.matrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.45f, 0.0f, 0.0f)) *
                           glm::make_mat4(nestedMatrix);
    made.triangle.colour = glm::vec4(0.2f, 0.6f, 0.9f, 1.0f);
    made.triangle.textured = false;

    // Red, green on the first row; blue and an sRGB grey (188, linear 0.5) on the second.
    made.texture = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 188, 188, 188, 255};
    return made;
}

// Pads the whole string, not just the new values, to a multiple of 4, so the next view starts
// aligned for floats.
template <class T>
void append(std::string& bytes, const std::vector<T>& values) {
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    while (bytes.size() % 4 != 0)
        bytes.push_back('\0');
}

struct View {
    std::size_t offset;
    std::size_t length;
};

/// The binary buffer (views 0 to 6) and where each view lies.
std::string binary(std::vector<View>& views) {
    // The order of the `add` calls fixes the view numbers that the accessors in `json` name;
    // reordering them breaks the file.
    const Scene& s = scene();
    std::string bytes;
    const auto add = [&](const auto& values) {
        const std::size_t start = bytes.size();
        append(bytes, values);
        // The length leaves out the padding: the triangle's three byte indices give length 3 at
        // offset 212, while the buffer grows to 216.
        views.push_back({start, values.size() * sizeof(values[0])});
    };
    add(s.quad.positions);
    add(s.quad.normals);
    add(s.quad.coordinates);
    // Narrowed to 16 bits to match component type 5123 of accessor 3; the triangle's indices
    // become bytes for type 5121.
    add(std::vector<std::uint16_t>(s.quad.indices.begin(), s.quad.indices.end()));
    add(s.triangle.positions);
    add(s.triangle.normals);
    add(std::vector<std::uint8_t>(s.triangle.indices.begin(), s.triangle.indices.end()));
    return bytes;
}

// `image` is inserted verbatim, so it must be a complete JSON object. An empty `bufferUri` omits
// the `uri` key, which in a GLB makes the buffer refer to the binary chunk.
std::string json(const std::vector<View>& views, std::size_t bufferLength,
                 const std::string& bufferUri, const std::string& image) {
    std::ostringstream out;
    out << R"({"asset":{"version":"2.0","generator":"tovra tests"},"scene":0,)"
        << R"("scenes":[{"nodes":[0,1]}],)"
        << R"("nodes":[{"mesh":0,"translation":[-0.45,0,0],"scale":[0.4,0.4,1]},)"
        << R"({"translation":[0.45,0,0],"children":[2]},{"mesh":1,"matrix":[)";
    for (int i = 0; i < 16; ++i)
        out << (i > 0 ? "," : "") << nestedMatrix[i];
    out << R"(]}],"meshes":[)"
        << R"({"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},)"
        << R"("indices":3,"material":0}]},)"
        << R"({"primitives":[{"attributes":{"POSITION":4,"NORMAL":5},"indices":6,)"
        << R"("material":1,"mode":4}]}],)"
        << R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0},)"
        << R"("baseColorFactor":[1,1,1,1]}},)"
        << R"({"pbrMetallicRoughness":{"baseColorFactor":[0.2,0.6,0.9,1]}}],)"
        << R"("textures":[{"sampler":0,"source":0}],)"
        << R"("samplers":[{"magFilter":9728,"minFilter":9728,"wrapS":33071,"wrapT":33071}],)"
        << R"("images":[)" << image << "],"
        << R"("accessors":[)"
        << R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3",)"
        << R"("min":[-1,-1,0],"max":[1,1,0]},)"
        << R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"},)"
        << R"({"bufferView":2,"componentType":5126,"count":4,"type":"VEC2"},)"
        << R"({"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"},)"
        << R"({"bufferView":4,"componentType":5126,"count":3,"type":"VEC3",)"
        << R"("min":[-1,-1,0],"max":[1,1,0]},)"
        << R"({"bufferView":5,"componentType":5126,"count":3,"type":"VEC3"},)"
        << R"({"bufferView":6,"componentType":5121,"count":3,"type":"SCALAR"}],)"
        << R"("bufferViews":[)";
    for (std::size_t v = 0; v < views.size(); ++v)
        out << (v > 0 ? "," : "") << R"({"buffer":0,"byteOffset":)" << views[v].offset
            << R"(,"byteLength":)" << views[v].length << "}";
    out << R"(],"buffers":[{"byteLength":)" << bufferLength
        << (bufferUri.empty() ? "" : R"(,"uri":")" + bufferUri + "\"") << "}]}";
    return out.str();
}

// Copies the value in the host's byte order; GLB words are little-endian.
void put32(std::string& bytes, std::uint32_t value) {
    char word[4];
    std::memcpy(word, &value, 4);
    bytes.append(word, 4);
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Built on the first call and shared afterwards, so references to it stay valid between calls.
const Scene& scene() {
    static const Scene shared = make();
    return shared;
}

std::string sceneJson() {
    std::vector<View> views;
    // Called before `json` because it also fills `views`.
    const std::string bytes = binary(views);
    return json(views, bytes.size(), "scene.bin", R"({"uri":"scene.png"})");
}

void writeScene(const std::filesystem::path& folder) {
    const Scene& s = scene();
    if (!writePng(folder / "scene.png", s.textureWidth, s.textureHeight, 4, s.texture))
        throw std::runtime_error("cannot write the scene's PNG");
    std::vector<View> views;
    std::string bytes = binary(views);
    writeFile(folder / "scene.bin", bytes);
    writeFile(folder / "scene.gltf",
              json(views, bytes.size(), "scene.bin", R"({"uri":"scene.png"})"));

    // The GLB: the same buffer with the PNG as view 7, JSON and binary chunks padded to 4.
    const std::string png = readAll(folder / "scene.png");
    // Recorded before the PNG is appended, while the size of `bytes` is still the image's offset,
    // 216.
    views.push_back({bytes.size(), png.size()});
    bytes += png;
    // Padded before the JSON is made, so that the declared buffer length equals the chunk length.
    while (bytes.size() % 4 != 0)
        bytes.push_back('\0');
    std::string text = json(views, bytes.size(), "", R"({"bufferView":7,"mimeType":"image/png"})");
    // Spaces, because the padding belongs to the JSON chunk and must remain valid JSON whitespace.
    while (text.size() % 4 != 0)
        text.push_back(' ');
    std::string glb = "glTF";
    put32(glb, 2);
    // Total file length: the 12-byte header, then an 8-byte length and type before each chunk's
    // padded content.
    put32(glb, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bytes.size()));
    put32(glb, static_cast<std::uint32_t>(text.size()));
    glb += "JSON";
    glb += text;
    put32(glb, static_cast<std::uint32_t>(bytes.size()));
    // The explicit count keeps the closing zero byte, at which a plain C string would end.
    glb.append("BIN\0", 4);
    glb += bytes;
    writeFile(folder / "scene.glb", glb);
}

} // namespace tovra::test::gltf
