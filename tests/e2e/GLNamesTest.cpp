// The lifecycle of every GL name the demo's run creates, read from an apitrace recording of
// the whole run: each name is deleted exactly once, nothing deletes a name that is not live,
// and nothing is bound or attached after it was deleted. Runs that end in an exception are
// recorded too, since the unwinding destroys the scene's objects.
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Files.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::lines;
using tovra::test::Process;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

/// The kinds of GL object the library makes. Shaders and programs share GL's name space but
/// are accounted apart: deleting a program with glDeleteShader is as wrong as a double delete.
enum class Kind { BUFFER, VERTEX_ARRAY, TEXTURE, FRAMEBUFFER, RENDERBUFFER, SHADER, PROGRAM };

const std::map<Kind, const char*> kindNames = {
    {Kind::BUFFER, "buffer"},
    {Kind::VERTEX_ARRAY, "vertex array"},
    {Kind::TEXTURE, "texture"},
    {Kind::FRAMEBUFFER, "framebuffer"},
    {Kind::RENDERBUFFER, "renderbuffer"},
    {Kind::SHADER, "shader"},
    {Kind::PROGRAM, "program"},
};

// glGen* and glCreate* / glDelete* of the kinds that hand names out n at a time, with the name
// of their array argument in apitrace's dump.
struct Batch {
    Kind kind;
    const char* plural;
    const char* argument;
};
const Batch batches[] = {
    {Kind::BUFFER, "Buffers", "buffers"},
    {Kind::VERTEX_ARRAY, "VertexArrays", "arrays"},
    {Kind::TEXTURE, "Textures", "textures"},
    {Kind::FRAMEBUFFER, "Framebuffers", "framebuffers"},
    {Kind::RENDERBUFFER, "Renderbuffers", "renderbuffers"},
};

// Calls that use a name of a kind, and the argument that carries it.
struct Use {
    const char* call;
    const char* argument;
    Kind kind;
};
const Use uses[] = {
    {"glBindBuffer", "buffer", Kind::BUFFER},
    {"glBindVertexArray", "array", Kind::VERTEX_ARRAY},
    {"glBindTexture", "texture", Kind::TEXTURE},
    {"glBindFramebuffer", "framebuffer", Kind::FRAMEBUFFER},
    {"glBindRenderbuffer", "renderbuffer", Kind::RENDERBUFFER},
    {"glFramebufferTexture2D", "texture", Kind::TEXTURE},
    {"glFramebufferRenderbuffer", "renderbuffer", Kind::RENDERBUFFER},
    {"glShaderSource", "shader", Kind::SHADER},
    {"glCompileShader", "shader", Kind::SHADER},
    {"glAttachShader", "shader", Kind::SHADER},
    {"glDetachShader", "shader", Kind::SHADER},
    {"glAttachShader", "program", Kind::PROGRAM},
    {"glLinkProgram", "program", Kind::PROGRAM},
    {"glUseProgram", "program", Kind::PROGRAM},
};

/// One GL call of the dump: its number, name, argument text and result.
struct Call {
    std::string number;
    std::string name;
    std::string arguments;
    std::string result;
};

std::vector<Call> tracedCalls(const std::string& dump) {
    static const std::regex line(R"(^(\d+) (\w+)\((.*)\)(?: = (.*))?$)");
    std::vector<Call> calls;
    for (const std::string& text : lines(dump)) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            calls.push_back({match[1], match[2], match[3], match[4]});
    }
    return calls;
}

/// The names in argument `name` of a call: "name = 7", "name = &7" or "name = {7, 8}".
std::vector<unsigned> namesIn(const std::string& arguments, const std::string& name) {
    const std::regex argument("(?:^|, )" + name + R"( = (&?\d+|\{[\d, ]*\}))");
    std::smatch match;
    if (!std::regex_search(arguments, match, argument))
        return {};
    const std::string value = match[1];
    std::vector<unsigned> names;
    static const std::regex number(R"(\d+)");
    for (auto it = std::sregex_iterator(value.begin(), value.end(), number);
         it != std::sregex_iterator(); ++it)
        names.push_back(static_cast<unsigned>(std::stoul(it->str())));
    return names;
}

/// What the recording shows of each kind.
struct Ledger {
    std::map<Kind, std::set<unsigned>> live;
    std::map<Kind, int> created;
    std::map<Kind, int> deleted;
    /// Deletes of the name 0, which GL ignores; allowed, and counted.
    std::map<Kind, int> deletesOfZero;
    std::vector<std::string> faults;

    void create(Kind kind, unsigned name, const Call& call) {
        if (name == 0 || !live[kind].insert(name).second)
            faults.push_back(call.number + " " + call.name + " handed out " + kindNames.at(kind) +
                             " " + std::to_string(name) + ", which is 0 or live");
        ++created[kind];
    }
    void remove(Kind kind, unsigned name, const Call& call) {
        if (name == 0) {
            ++deletesOfZero[kind];
            return;
        }
        if (live[kind].erase(name) == 0)
            faults.push_back(call.number + " " + call.name + " deletes " + kindNames.at(kind) +
                             " " + std::to_string(name) + ", which is not live");
        ++deleted[kind];
    }
    void use(Kind kind, unsigned name, const Call& call) {
        if (name != 0 && live[kind].count(name) == 0)
            faults.push_back(call.number + " " + call.name + " uses " + kindNames.at(kind) + " " +
                             std::to_string(name) + ", which is not live");
    }
};

Ledger account(const std::vector<Call>& calls) {
    Ledger ledger;
    for (const Call& call : calls) {
        for (const Batch& batch : batches) {
            const std::string plural = batch.plural;
            if (call.name == "glGen" + plural || call.name == "glCreate" + plural)
                for (const unsigned name : namesIn(call.arguments, batch.argument))
                    ledger.create(batch.kind, name, call);
            else if (call.name == "glDelete" + plural)
                for (const unsigned name : namesIn(call.arguments, batch.argument))
                    ledger.remove(batch.kind, name, call);
        }
        if (call.name == "glCreateShader")
            ledger.create(Kind::SHADER, static_cast<unsigned>(std::stoul(call.result)), call);
        else if (call.name == "glCreateProgram")
            ledger.create(Kind::PROGRAM, static_cast<unsigned>(std::stoul(call.result)), call);
        else if (call.name == "glDeleteShader")
            for (const unsigned name : namesIn(call.arguments, "shader"))
                ledger.remove(Kind::SHADER, name, call);
        else if (call.name == "glDeleteProgram")
            for (const unsigned name : namesIn(call.arguments, "program"))
                ledger.remove(Kind::PROGRAM, name, call);
        for (const Use& use : uses)
            if (call.name == use.call)
                for (const unsigned name : namesIn(call.arguments, use.argument))
                    ledger.use(use.kind, name, call);
    }
    return ledger;
}

/// A demo run: how the assets are spoiled, whether it is stopped after frames, its outcome.
struct NamedRun {
    const char* name;
    /// Replaces or removes files in a copy of the assets (null: the project's own assets).
    void (*spoil)(const std::filesystem::path& assets);
    int frames;
    int status;
    const char* lastLine;
    /// Whether the run builds the whole scene, so that the count of each kind is known.
    bool wholeScene;
};

void missingShader(const std::filesystem::path& assets) {
    std::filesystem::remove(assets / "shaders/Texture.vert");
}
void brokenShader(const std::filesystem::path& assets) {
    tovra::test::writeFile(assets / "shaders/Texture.frag", "#version 330 core\nvoid main() {");
}
void missingPicture(const std::filesystem::path& assets) {
    std::filesystem::remove(assets / "textures/Brass_Warden_Armored.png");
}
void samplerNotActive(const std::filesystem::path& assets) {
    tovra::test::writeFile(assets / "shaders/Texture.frag",
                           "#version 330 core\n"
                           "uniform sampler2D uSamp[2];\n"
                           "out vec4 colour;\n"
                           "void main() { colour = vec4(1.0); }\n");
}

const NamedRun runs[] = {
    {"ThreeFrames", nullptr, 3, 0, "Render Loop End !", true},
    {"PictureMissing", missingPicture, 0, 1, "VBO - FBO", false},
    {"SecondProgramsShaderMissing", missingShader, 0, 1, "Shader - FBO", false},
    {"SecondProgramsShaderBroken", brokenShader, 0, 1, "Shader - FBO", false},
    {"FirstFrameThrows", samplerNotActive, 0, 1, "Render Loop Begin !", true},
};

std::ostream& operator<<(std::ostream& out, const NamedRun& run) {
    return out << run.name;
}

class GLNames : public ::testing::TestWithParam<NamedRun> {
protected:
    /// Records the run with apitrace and returns the calls of its dump.
    std::vector<Call> record(const NamedRun& run) {
        std::filesystem::path directory = sourceDir;
        if (run.spoil != nullptr) {
            std::filesystem::copy(sourceDir / "assets", dir / "assets",
                                  std::filesystem::copy_options::recursive);
            run.spoil(dir / "assets");
            directory = dir.path();
        }
        const auto trace = (dir / "run.trace").string();
        Process::Options options{directory, {}};
        if (run.frames > 0) {
            options.environment["LD_PRELOAD"] = TOVRA_FRAME_HOOK;
            options.environment["TOVRA_CLOSE_AFTER"] = std::to_string(run.frames);
        }
        Process demo({"/usr/bin/apitrace", "trace", "-o", trace, TOVRA_DEMO}, options);
        EXPECT_EQ(demo.wait(120s), std::optional<int>(run.status)) << demo.err();
        const auto out = lines(demo.out());
        EXPECT_FALSE(out.empty());
        if (!out.empty()) {
            EXPECT_EQ(out.back(), run.lastLine);
        }

        Process dump({"/usr/bin/apitrace", "dump", "-v", "--color=never", trace}, {".", {}});
        EXPECT_EQ(dump.wait(120s), std::optional<int>(0)) << dump.err();
        return tracedCalls(dump.out());
    }

    tovra::test::TempDir dir;
};

// A run that builds the whole scene makes three vertex arrays with a buffer each; two frame
// buffers with their renderbuffers; the picture's texture and each frame buffer's, each made
// once and replaced once by its store; two programs of two shaders each. So the accounting is
// known to see every kind.
const std::map<Kind, int> wholeScene = {
    {Kind::BUFFER, 3},       {Kind::VERTEX_ARRAY, 3}, {Kind::TEXTURE, 6}, {Kind::FRAMEBUFFER, 2},
    {Kind::RENDERBUFFER, 2}, {Kind::SHADER, 4},       {Kind::PROGRAM, 2},
};

TEST_P(GLNames, EachNameIsDeletedExactlyOnceAndNeverUsedDead) {
    const NamedRun& run = GetParam();
    const Ledger ledger = account(record(run));
    for (const std::string& fault : ledger.faults)
        ADD_FAILURE() << fault;
    for (const auto& [kind, names] : ledger.live)
        EXPECT_TRUE(names.empty()) << names.size() << " " << kindNames.at(kind)
                                   << " name(s) never deleted, the first " << *names.begin();
    EXPECT_EQ(ledger.deleted, ledger.created);
    EXPECT_FALSE(ledger.created.empty());
    // GL ignores a delete of the name 0. The library makes one only where a source that holds
    // no shader is released (Source::release deletes whatever it holds, 0 included); every
    // other owner checks its name first.
    for (const auto& [kind, count] : ledger.deletesOfZero)
        EXPECT_EQ(kind, Kind::SHADER) << count << " delete(s) of " << kindNames.at(kind) << " 0";
    if (run.wholeScene) {
        EXPECT_EQ(ledger.created, wholeScene);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, GLNames, ::testing::ValuesIn(runs),
                         [](const auto& info) { return std::string(info.param.name); });

// The accounting itself, on a made-up dump: a double delete, a delete of a name never made, a
// use of a deleted name and a leak are each reported; deletes of 0 are not.
TEST(GLNamesLedger, FindsEachKindOfFault) {
    const std::string dump = "1 glGenBuffers(n = 2, buffers = {4, 5})\n"
                             "2 glDeleteBuffers(n = 1, buffers = &4)\n"
                             "3 glDeleteBuffers(n = 1, buffers = &4)\n"
                             "4 glBindBuffer(target = GL_ARRAY_BUFFER, buffer = 4)\n"
                             "5 glDeleteTextures(n = 1, textures = &9)\n"
                             "6 glCreateShader(type = GL_VERTEX_SHADER) = 7\n"
                             "7 glDeleteProgram(program = 7)\n"
                             "8 glDeleteShader(shader = 0)\n"
                             "9 glDeleteTextures(n = 1, textures = &0)\n";
    const Ledger ledger = account(tracedCalls(dump));
    const std::vector<std::string> faults = {
        "3 glDeleteBuffers deletes buffer 4, which is not live",
        "4 glBindBuffer uses buffer 4, which is not live",
        "5 glDeleteTextures deletes texture 9, which is not live",
        "7 glDeleteProgram deletes program 7, which is not live",
    };
    EXPECT_EQ(ledger.faults, faults);
    EXPECT_EQ(ledger.live.at(Kind::BUFFER), std::set<unsigned>{5});
    EXPECT_EQ(ledger.live.at(Kind::SHADER), std::set<unsigned>{7});
    const std::map<Kind, int> zeros = {{Kind::TEXTURE, 1}, {Kind::SHADER, 1}};
    EXPECT_EQ(ledger.deletesOfZero, zeros);
}

} // namespace
