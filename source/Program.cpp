/*
 * Builds GL programs from shader stages and keeps tables of what the link reported, so that
 * uniforms can be looked up by name without asking GL each time. Stages are attached first; link()
 * then checks the set, links, and fills `uniforms`, `arrays` and `types`. find() reads those
 * tables and adds array elements to `elements` on first use. reload() compiles changed files anew
 * and swaps in a fresh program name, putting the old one back if the link fails. Compute programs
 * run through dispatch(), which checks its counts against limits stored by link().
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <tovra/Program.hpp>
#include <tovra/shader_error.hpp>

#include "detail/Capability.hpp"
#include "detail/FileStamp.hpp"
#include "detail/GLName.hpp"
#include "detail/InfoLog.hpp"
#include "detail/Label.hpp"
#include "detail/ShaderText.hpp"
#include "detail/UniformNames.hpp"
#include "detail/UniformTypes.hpp"

namespace tovra {

namespace {

constexpr std::uint8_t vertexBit = Program::Categorie(Source::VERTEX);
constexpr std::uint8_t fragmentBit = Program::Categorie(Source::FRAGMENT);

constexpr std::uint8_t computeBit = Program::Categorie(Source::COMPUTE);

/// Ready to use: a vertex and a fragment stage, or a compute stage alone.
constexpr bool complete(std::uint8_t stages) {
    // Compute is compared with ==, so a compute stage beside a vertex stage alone is not complete.
    // A geometry stage beside vertex and fragment changes nothing.
    return ((stages & vertexBit) != 0 && (stages & fragmentBit) != 0) || stages == computeBit;
}

/// A program name for a compute program, after the context was found to have compute.
GLuint computeProgram() {
    detail::requireFeature(detail::computeFeature);
    return glCreateProgram();
}

constexpr const char* stageName(Source::Categorie stage) {
    switch (stage) {
    case Source::VERTEX:
        return "vertex";
    case Source::FRAGMENT:
        return "fragment";
    case Source::GEOMETRY:
        return "geometry";
    case Source::TESS_EVALUATION:
        return "tessellation evaluation";
    case Source::TESS_CONTROL:
        return "tessellation control";
    case Source::COMPUTE:
        return "compute";
    }
    return "unknown";
}

} // namespace

Program::Program()
    : id(glCreateProgram()) {
    detail::requireName(id, "Program", "glCreateProgram");
}

// Delegating: once Program() has returned the destructor runs if the rest throws, so a failed
// compile or link deletes the program name.
Program::Program(const std::filesystem::path& vertex, const std::filesystem::path& fragment)
    : Program() {
    // GL keeps an attached shader until it is detached or its program goes, so these sources need
    // not outlive the constructor.
    const Source vertexStage(vertex, Source::VERTEX);
    const Source fragmentStage(fragment, Source::FRAGMENT);
    attach(vertexStage);
    attach(fragmentStage);
    link();
}

Program::Program(const std::filesystem::path& vertex, const std::filesystem::path& fragment,
                 const std::filesystem::path& geometry)
    : Program() {
    const Source vertexStage(vertex, Source::VERTEX);
    const Source fragmentStage(fragment, Source::FRAGMENT);
    const Source geometryStage(geometry, Source::GEOMETRY);
    attach(vertexStage);
    attach(geometryStage);
    attach(fragmentStage);
    link();
}

// The tag constructor checks for compute support before it makes a name. Delegating to it gives a
// failed compile or link of the compute file the same cleanup by the destructor.
Program::Program(ForCompute /*unused*/)
    : id(computeProgram()) {
    detail::requireName(id, "Program", "glCreateProgram");
}

Program::Program(const std::filesystem::path& compute)
    : Program(ForCompute{}) {
    const Source stage(compute, Source::COMPUTE);
    attach(stage);
    link();
}

void Program::requireCompute(const char* operation) const {
    if ((stages & computeBit) == 0 || !ready)
        throw std::logic_error(std::string("Cannot ") + operation + " program " +
                               std::to_string(id) +
                               ((stages & computeBit) == 0 ? ": it has no compute stage."
                                                           : ": its compute stage is not linked."));
}

void Program::dispatch(GLuint x, GLuint y, GLuint z) const {
    requireCompute("dispatch");
    // Zero groups on an axis means no work at all, so the call returns and leaves the current
    // program as it was.
    if (x == 0 || y == 0 || z == 0)
        return;
    const std::array<GLuint, 3> counts{x, y, z};
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (counts[axis] > groupLimit[axis])
            throw std::invalid_argument(
                "Cannot dispatch " + std::to_string(counts[axis]) + " work groups along " +
                "xyz"[axis] + " with program " + std::to_string(id) + ": GL offers " +
                std::to_string(groupLimit[axis]) + " (GL_MAX_COMPUTE_WORK_GROUP_COUNT).");
    // The program stays current after the dispatch; the one in use before is not put back.
    glUseProgram(id);
    glDispatchCompute(x, y, z);
}

void Program::dispatchIndirect(GLuint buffer, GLintptr offset) const {
    requireCompute("dispatch");
    // Both the size query and glDispatchComputeIndirect() go by the buffer bound here, and the
    // binding is left in place, also when the check below throws.
    glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffer);
    GLint64 size = 0;
    glGetBufferParameteri64v(GL_DISPATCH_INDIRECT_BUFFER, GL_BUFFER_SIZE, &size);
    constexpr GLint64 command = 3 * sizeof(GLuint);
    // The command takes 12 bytes: in a 24 byte buffer offset 12 is the last to fit, and 16 fails
    // because 16 + 12 > 24. The group counts themselves lie in the buffer and are not compared
    // with `groupLimit`.
    if (offset < 0 || offset % 4 != 0 || offset + command > size)
        throw std::invalid_argument(
            "Cannot dispatch from offset " + std::to_string(offset) + " of buffer " +
            std::to_string(buffer) + " (" + std::to_string(size) +
            " bytes): a command is 3 GLuint at an offset that is a multiple of 4 within it.");
    glUseProgram(id);
    glDispatchComputeIndirect(offset);
}

std::array<GLint, 3> Program::workGroupSize() const {
    // GL refuses this query for a program not linked with a compute stage and would leave the
    // sizes at zero, so that case is ruled out first.
    requireCompute("ask the work group size of");
    std::array<GLint, 3> size{};
    glGetProgramiv(id, GL_COMPUTE_WORK_GROUP_SIZE, size.data());
    return size;
}

void Program::bindStorageBlock(std::string_view block, GLuint binding) const {
    detail::requireFeature(detail::storageFeature);
    const std::string name(block);
    // Asked of GL and not read from `ready`, which dettach() can clear while the linked program is
    // still there.
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        throw std::logic_error("Cannot bind storage block \"" + name + "\" of program " +
                               std::to_string(id) + ": the program is not linked.");
    const GLuint index = glGetProgramResourceIndex(id, GL_SHADER_STORAGE_BLOCK, name.c_str());
    if (index == GL_INVALID_INDEX)
        throw std::out_of_range("Program " + std::to_string(id) +
                                " has no active storage block \"" + name + "\".");
    GLint points = 0;
    glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &points);
    if (binding >= static_cast<GLuint>(points))
        throw std::out_of_range("Cannot bind storage block \"" + name + "\" to binding point " +
                                std::to_string(binding) + ": GL offers " + std::to_string(points) +
                                " (GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS).");
    // The binding lives in the GL program and is recorded nowhere here, so it has to be made again
    // after reload() or kill().
    glShaderStorageBlockBinding(id, index, binding);
}

Program::~Program() {
    madeIn.release(GL_PROGRAM, id);
}

Program::Program(Program&& other) noexcept
    : id(std::exchange(other.id, 0))
    , madeIn(other.madeIn)
    , ready(std::exchange(other.ready, false))
    , stages(std::exchange(other.stages, 0))
    , uniforms(std::move(other.uniforms))
    , arrays(std::move(other.arrays))
    , elements(std::move(other.elements))
    , types(std::move(other.types))
    , recent(std::move(other.recent))
    , attached(std::move(other.attached))
    , labelText(std::move(other.labelText))
    , groupLimit(other.groupLimit) {
    other.forget();
}

Program& Program::operator=(Program&& other) noexcept {
    if (this == &other)
        return *this;
    // The name held so far is released before `madeIn` is overwritten, because it has to go to the
    // context that made it.
    madeIn.release(GL_PROGRAM, id);
    madeIn = other.madeIn;
    id = std::exchange(other.id, 0);
    ready = std::exchange(other.ready, false);
    stages = std::exchange(other.stages, 0);
    uniforms = std::move(other.uniforms);
    arrays = std::move(other.arrays);
    elements = std::move(other.elements);
    types = std::move(other.types);
    recent = std::move(other.recent);
    attached = std::move(other.attached);
    labelText = std::move(other.labelText);
    groupLimit = other.groupLimit;
    other.forget();
    return *this;
}

// Empties what a move leaves behind, since moved-from containers may still hold entries. Without
// it the emptied program could still find uniforms and stages of the program that took its name.
void Program::forget() noexcept {
    uniforms.clear();
    arrays.clear();
    elements.clear();
    types.clear();
    recent = {};
    attached.clear();
    labelText.clear();
}

void Program::attach(const Source& source) {
    // An unusable source is skipped without an error; if it was to be the vertex or fragment
    // stage, link() finds that stage missing.
    if (!source.usable())
        return;
    glAttachShader(id, source.id());
    stages |= Categorie(source.categorie());
    attached.push_back({source.path(), source.categorie(), source.files()});
}

void Program::operator<<(const Source& source) {
    attach(source);
}

void Program::dettach(const Source& source) {
    glDetachShader(id, source.id());
    stages &= static_cast<std::uint8_t>(~Categorie(source.categorie()));
    ready = complete(stages);
    std::erase_if(attached, [&](const Attached& stage) {
        return stage.categorie == source.categorie() && stage.file == source.path();
    });
}

void Program::link() {
    ready = complete(stages);
    if (!ready) {
        if ((stages & vertexBit) == 0)
            throw error::shader_error("Missing Vertex Source attached to Program", nullptr);
        throw error::shader_error("Missing Fragment Source attached to Program", nullptr);
    }

    glLinkProgram(id);
    GLint status = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        // Cleared before anything throws, so that a caller of link() who catches the error has a
        // program that use() passes over.
        ready = false;
        std::string log = detail::infoLog(id, true);
        std::vector<error::Diagnostic> diagnostics = error::Diagnostic::Parse(log, {});
        for (const Attached& stage : attached)
            diagnostics.push_back({stage.file, 0, 0, error::Diagnostic::NOTE,
                                   std::string(stageName(stage.categorie)) + " stage attached"});
        detail::throwLog(std::move(log), nullptr, std::move(diagnostics));
    }

    if (stages == computeBit)
        for (GLuint axis = 0; axis < 3; ++axis) {
            GLint limit = 0;
            glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, axis, &limit);
            groupLimit[axis] = static_cast<GLuint>(std::max(limit, 0));
        }
    // What the last link learnt of arrays belongs to the program it linked; the literals
    // remembered are copies of entries that may change now.
    arrays.clear();
    elements.clear();
    recent = {};
    GLint active = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &active);
    bool someCut = false;
    for (GLint index = 0; index < active; ++index) {
        // The buffer holds 63 characters and the terminator. A name of 62 is entered in this loop;
        // one reported as 63 may be whole or cut, so it is left to enterLongNames(). The number 63
        // in that method has to follow this size if it is changed.
        std::array<GLchar, 64> name{};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()),
                           &length, &size, &type, name.data());
        // A uniform without a location (a uniform-block member, a cut name) cannot be set by
        // name: it is left out, so that setting it throws as for any unknown name.
        const GLint where = glGetUniformLocation(id, name.data());
        const std::string_view full(name.data(), static_cast<std::size_t>(length));
        // A name that fills the buffer may go on: its full form is asked for below.
        if (static_cast<std::size_t>(length) + 1 >= name.size()) {
            someCut = true;
        } else {
            if (where != -1)
                uniforms[std::string(full)] = static_cast<GLuint>(where);
            enterArray(full, size, where);
        }
        if (where == -1)
            continue;
        types[where] = type;
        // An array is found under its bare name too; a struct array's bare name is no
        // uniform GL sets ("lights" of "lights[0].position").
        const std::string_view bare = full.substr(0, full.find('['));
        if (bare.size() == full.size() || full.substr(bare.size()) == "[0]")
            uniforms[std::string(bare)] = static_cast<GLuint>(where);
    }
    if (someCut)
        enterLongNames(active);
}

void Program::enterArray(std::string_view full, GLint size, GLint location) {
    // GL reports an array by its first element, "name[0]", with its element count.
    constexpr std::string_view firstElement = "[0]";
    if (!full.ends_with(firstElement))
        return;
    const std::string_view array = full.substr(0, full.size() - firstElement.size());
    // "weights[0]" with size 4 is stored as `arrays["weights"] = 4`, from which hasUniform()
    // accepts elements 1 to 3. An array of size 1 needs no entry, as it has no element past the
    // first.
    if (size > 1)
        arrays[std::string(array)] = size;
    // A member array of a struct element ("lights[0].falloff") is named as GL names it; one
    // at the top is under its bare name already.
    if (location != -1 && array.find('[') != std::string_view::npos)
        uniforms[std::string(array)] = static_cast<GLuint>(location);
}

void Program::enterLongNames(GLint active) {
    GLint longest = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // GL counts the terminator in this length, so the longest name fits whole. The floor of 1
    // keeps the buffer from being empty.
    std::string name(static_cast<std::size_t>(std::max(longest, 1)), '\0');
    for (GLint index = 0; index < active; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()),
                           &length, &size, &type, name.data());
        if (static_cast<std::size_t>(length) < 63)
            continue; // entered whole by link
        const std::string full = name.substr(0, static_cast<std::size_t>(length));
        const GLint where = glGetUniformLocation(id, full.c_str());
        if (where != -1) {
            uniforms[full] = static_cast<GLuint>(where);
            types[where] = type;
        }
        enterArray(full, size, where);
    }
}

// Answers from the tables alone. For "weights[3]" elementOf() gives the length of "weights" and
// the index 3, which has to be below the stored count: with 4 elements index 3 is accepted and 4
// is not.
bool Program::hasUniform(const std::string& name) const {
    if (uniforms.contains(name) || elements.contains(name))
        return true;
    const auto element = detail::elementOf(name);
    if (!element)
        return false;
    const auto array = arrays.find(name.substr(0, element->first));
    return array != arrays.end() && element->second < array->second;
}

std::vector<std::string> Program::uniformNames() const {
    std::vector<std::string> names;
    names.reserve(uniforms.size());
    for (const auto& entry : uniforms)
        names.push_back(entry.first);
    // Elements start at 1 because link() enters "[0]" under its own name. Size 4 adds "weights[1]"
    // to "weights[3]".
    for (const auto& [base, size] : arrays)
        for (GLint element = 1; element < size; ++element)
            names.push_back(base + '[' + std::to_string(element) + ']');
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void Program::use() const {
    // A program that is not ready is passed over silently, and the program in use before stays
    // current.
    if (ready)
        glUseProgram(id);
}

void Program::kill() {
    // The new program is made first, so that a failure leaves this one as it was.
    const GLuint fresh = glCreateProgram();
    detail::requireName(fresh, "Program", "glCreateProgram");
    glDeleteProgram(id);
    ready = false;
    stages = 0;
    attached.clear();
    arrays.clear();
    elements.clear();
    recent = {};
    id = fresh;
    detail::relabel(GL_PROGRAM, id, labelText);
}

// Returns true only once a new program is in place. It returns false when a file is missing or
// nothing changed, and throws when a stage fails to compile or the link fails. Uniform values and
// block bindings of the old program are not carried over, so the caller has to set them again
// after true.
bool Program::reload() {
    // A file that is missing for a moment (an editor that saves by replacing the file) defers
    // the reload: what was seen of the others is kept for the call that finds it back.
    for (const Attached& stage : attached)
        for (const Source::File& file : stage.files)
            if (std::error_code failed; !std::filesystem::exists(file.path, failed))
                return false;
    bool changed = false;
    // compareStamp() stands left of ||, so it runs for every file even after a change was found.
    for (Attached& stage : attached)
        for (Source::File& file : stage.files)
            changed = detail::compareStamp(file) == detail::FileState::CHANGED || changed;
    if (!changed)
        return false;

    // Every stage is compiled before the program is touched: a stage that fails throws with
    // the old program as it was.
    std::list<Source> sources;
    // The sources are built in the order of `attached`, which the loop below relies on to pair
    // them up.
    for (const Attached& stage : attached)
        sources.emplace_back(stage.file, stage.categorie);
    // Includes may have come or gone: the new texts' files are the ones watched from now on.
    auto built = sources.begin();
    // Done before the link, so that after a link error an edit in a newly included file is noticed
    // too.
    for (Attached& stage : attached)
        stage.files = (built++)->files();

    const GLuint fresh = glCreateProgram();
    detail::requireName(fresh, "Program", "glCreateProgram");
    const GLuint old = id;
    const bool wasReady = ready;
    std::unordered_map<std::string, GLuint> table = std::move(uniforms);
    std::unordered_map<std::string, GLint> oldArrays = std::move(arrays);
    std::unordered_map<std::string, GLuint> oldElements = std::move(elements);
    // link() clears `arrays` and `elements` itself but only adds to `uniforms`: names gone from
    // the new text would otherwise stay.
    uniforms.clear();
    id = fresh;
    // Attached directly, because attach() would enter each stage in `attached` a second time.
    for (const Source& source : sources)
        glAttachShader(id, source.id());
    try {
        link();
    } catch (...) {
        // `recent` needs no copy: link() resets it only after GL has linked, so after a link error
        // its entries still fit the old program.
        glDeleteProgram(id);
        id = old;
        ready = wasReady;
        uniforms = std::move(table);
        arrays = std::move(oldArrays);
        elements = std::move(oldElements);
        throw;
    }
    detail::relabel(GL_PROGRAM, id, labelText);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // If the old program was in use, the new one takes its place before the old one is deleted;
    // otherwise drawing would go on with the old text.
    if (static_cast<GLuint>(current) == old)
        glUseProgram(id);
    glDeleteProgram(old);
    return true;
}

// The text is stored as well, since kill() and reload() have to set it on the next name.
void Program::label(std::string_view text) {
    labelText = text;
    detail::applyLabel(GL_PROGRAM, id, labelText);
}

std::optional<Program::Slot> Program::find(const std::string& name) const {
    const auto slotOf = [this](GLuint where) {
        const auto type = types.find(static_cast<GLint>(where));
        return Slot{static_cast<GLint>(where), type == types.end() ? GLenum{0} : type->second};
    };
    if (const auto found = uniforms.find(name); found != uniforms.end())
        return slotOf(found->second);
    if (const auto found = elements.find(name); found != elements.end())
        return slotOf(found->second);
    // An element past the first of an array is asked of GL when first used, and kept, with
    // the type of the array's first element.
    if (!hasUniform(name))
        return std::nullopt;
    const GLint where = glGetUniformLocation(id, name.c_str());
    if (where == -1)
        return std::nullopt;
    elements.emplace(name, static_cast<GLuint>(where));
    // elementOf() has a value here: the name was in neither table, so hasUniform() can only have
    // accepted it as an element. For "weights[2]" `first` is "weights[0]", whose type the new
    // location takes over.
    const std::string first = name.substr(0, detail::elementOf(name)->first) + "[0]";
    if (const auto array = uniforms.find(first); array != uniforms.end())
        types[where] = slotOf(array->second).type;
    return slotOf(static_cast<GLuint>(where));
}

// An unknown name ends in one of two exceptions: std::invalid_argument if refuseStruct() objects
// to it, else std::out_of_range with the text from absence().
Program::Slot Program::slot(const std::string& name) const {
    if (const auto found = find(name))
        return *found;
    refuseStruct(name);
    throw std::out_of_range(absence(name));
}

void Program::refuseStruct(const std::string& name) const {
    if (auto refusal = detail::structRefusal(id, uniforms, name))
        throw std::invalid_argument(*refusal);
}

std::string Program::absence(const std::string& name) const {
    std::vector<std::filesystem::path> stageFiles;
    std::vector<std::filesystem::path> every;
    for (const Attached& stage : attached) {
        stageFiles.push_back(stage.file);
        for (const Source::File& file : stage.files)
            every.push_back(file.path);
    }
    return detail::absentUniform({id, uniforms, arrays, stageFiles, every}, name);
}

// slot() comes first, so a name that makes it throw leaves `recent` untouched. The characters are
// copied next to the pointer because the same address may hold other text later.
Program::Slot Program::remember(const char* name, std::size_t length) const {
    const Slot found = slot(std::string(name, length));
    Recent& entry = recent[slotOf(name)];
    entry.text = name;
    entry.key.assign(name, length);
    entry.found = found;
    return found;
}

// Unlike in remember(), an unknown name does not throw: it is stored with `absentType` and
// location -1, which glUniform calls ignore. A name that refuseStruct() objects to still throws.
Program::Slot Program::rememberAny(const char* name, std::size_t length) const {
    const std::string key(name, length);
    std::optional<Slot> found = find(key);
    if (!found) {
        refuseStruct(key);
        found = Slot{-1, absentType};
    }
    Recent& entry = recent[slotOf(name)];
    entry.text = name;
    entry.key = key;
    entry.found = *found;
    return *found;
}

bool Program::takesAsIs(GLenum uniform, GLenum given) {
    return detail::takesAsIs(uniform, given);
}

void Program::convert(Slot at, std::string_view name, GLenum given, GLsizei count,
                      const void* components) const {
    detail::setConverted(at.location, at.type, given, count, components, name, id);
}

// Takes the steps of bindStorageBlock() for uniform blocks, without its feature check. This
// binding too is lost after reload() or kill().
void Program::bindUniformBlock(const std::string& block, GLuint binding) const {
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        throw std::logic_error("Cannot bind uniform block \"" + block + "\" of program " +
                               std::to_string(id) + ": the program is not linked.");
    const GLuint index = glGetUniformBlockIndex(id, block.c_str());
    if (index == GL_INVALID_INDEX)
        throw std::out_of_range("Program " + std::to_string(id) +
                                " has no active uniform block \"" + block + "\".");
    GLint points = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &points);
    if (binding >= static_cast<GLuint>(points))
        throw std::out_of_range("Cannot bind uniform block \"" + block + "\" to binding point " +
                                std::to_string(binding) + ": GL offers " + std::to_string(points) +
                                " (GL_MAX_UNIFORM_BUFFER_BINDINGS).");
    glUniformBlockBinding(id, index, binding);
}

} // namespace tovra
