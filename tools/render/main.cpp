// Renders the demo's picture on its quad for a list of camera poses, into numbered PNGs, on
// one or more headless contexts at once. It finds assets/ in the current folder (the project
// root), else in <prefix>/share/tovra of the prefix it is installed in, or where --assets says:
//
//     build/tovra-render --orbit 36 --out frames --threads 4
//     build/tovra-render --poses poses.txt --shard $SLURM_ARRAY_TASK_ID/4
//
// pose-0000.png, pose-0001.png ... are numbered by the pose's place in the whole list, so the
// files of the shards 0/N ... N-1/N together are those of one run without --shard. Each PNG
// records GL_RENDERER, GL_VERSION and the tovra version in its text chunks.
#include <GL/glew.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <tovra/HeadlessContext.hpp>
#include <tovra/TextureBuffer.hpp>

#include "PngText.hpp"
#include "Poses.hpp"
#include "Scene.hpp"

namespace {

using tovra::render::Pose;

constexpr const char* usage =
    "usage: tovra-render (--orbit N | --poses FILE) [--out DIR] [--threads K] [--shard i/N]\n"
    "                    [--device INDEX] [--size WxH] [--assets DIR]\n"
    "Renders the demo's picture on its quad for each camera pose into DIR/pose-0000.png ...\n"
    "  --orbit N       N poses on a circle about the picture\n"
    "  --poses FILE    one pose a line: position x y z, then the point looked at x y z\n"
    "  --out DIR       where the PNGs go (made if missing; default: the current folder)\n"
    "  --threads K     render on K contexts at once (default 1)\n"
    "  --shard i/N     render only every N-th pose from pose i (numbers stay the whole list's)\n"
    "  --device INDEX  the EGL device to use (default: TOVRA_EGL_DEVICE, else the first that "
    "works)\n"
    "  --size WxH      the pictures' size (default 640x360)\n"
    "  --assets DIR    where shaders/ and textures/ are (default: assets, else the\n"
    "                  installed <prefix>/share/tovra/assets)\n";

/// assets/ of the current folder when there is one; else that of the prefix the program is
/// installed in (<prefix>/bin/../share/tovra/assets) when it holds them; else assets/, which
/// the first file loaded then names as missing.
std::filesystem::path defaultAssets() {
    std::error_code error;
    if (std::filesystem::exists("assets", error))
        return "assets";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path installed =
        self.parent_path().parent_path() / "share" / "tovra" / "assets";
    if (!error && std::filesystem::exists(installed, error))
        return installed;
    return "assets";
}

struct Options {
    std::vector<Pose> poses;
    std::filesystem::path out = ".";
    int threads = 1;
    tovra::render::Shard shard;
    std::optional<int> device;
    int width = 640;
    int height = 360;
    std::filesystem::path assets = defaultAssets();
};

/// A whole positive number within `limit`, or std::invalid_argument naming the option.
int count(const std::string& option, const std::string& text, int least, int limit) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || text.front() == '+' || value < least || value > limit)
        throw std::invalid_argument(option + " \"" + text + "\" is not a whole number from " +
                                    std::to_string(least) + " to " + std::to_string(limit));
    return value;
}

Options parse(int argc, char** argv) {
    Options options;
    bool posesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::string value;
        const std::size_t equals = option.find('=');
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        } else if (option != "--help" && option != "-h") {
            if (i + 1 >= argc)
                throw std::invalid_argument(option.rfind("--", 0) == 0
                                                ? option + " needs a value"
                                                : "unknown argument \"" + option + "\"");
            value = argv[++i];
        }
        if (option == "--help" || option == "-h") {
            std::cout << usage;
            std::exit(0);
        } else if (option == "--orbit" || option == "--poses") {
            if (posesGiven)
                throw std::invalid_argument("give one of --orbit and --poses, once");
            posesGiven = true;
            options.poses = option == "--orbit"
                                ? tovra::render::orbit(count(option, value, 1, 1'000'000))
                                : tovra::render::readPoses(value);
        } else if (option == "--out") {
            options.out = value;
        } else if (option == "--threads") {
            options.threads = count(option, value, 1, 256);
        } else if (option == "--shard") {
            options.shard = tovra::render::parseShard(value);
        } else if (option == "--device") {
            options.device = count(option, value, 0, 1'000'000);
        } else if (option == "--size") {
            const std::size_t x = value.find('x');
            options.width = count(option, value.substr(0, x), 1, 16384);
            options.height =
                count(option, x == std::string::npos ? "" : value.substr(x + 1), 1, 16384);
        } else if (option == "--assets") {
            options.assets = value;
        } else {
            throw std::invalid_argument("unknown argument \"" + option + "\"");
        }
        if (value.empty() && option != "--out" && option != "--assets")
            throw std::invalid_argument(option + " needs a value");
    }
    if (!posesGiven)
        throw std::invalid_argument("give the poses: --orbit N or --poses FILE");
    return options;
}

/// "pose-0042.png": the pose's number in the whole list, four digits or more.
std::string fileName(std::size_t index) {
    std::ostringstream name;
    name << "pose-" << std::setw(4) << std::setfill('0') << index << ".png";
    return name.str();
}

/// Writes `bytes` beside `file` and renames it into place: no half-written picture is seen.
void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write " + part.string());
    }
    std::filesystem::rename(part, file);
}

/// What the threads share: the next pose to take, the frames done and the first failure.
class Work {
public:
    Work(const Options& options, std::vector<std::size_t> indices)
        : options(options)
        , indices(std::move(indices))
        , terminal(isatty(STDERR_FILENO) == 1) {}

    /// The next pose index to render, or none when all are taken or a thread failed.
    std::optional<std::size_t> take() {
        const std::size_t at = next++;
        if (failed || at >= indices.size())
            return {};
        return indices[at];
    }

    void done() {
        const std::size_t frames = ++finished;
        if (!terminal)
            return;
        const std::lock_guard lock(printing);
        constexpr std::size_t width = 40;
        const std::size_t filled = frames * width / indices.size();
        std::cerr << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] "
                  << frames << '/' << indices.size() << std::flush;
        if (frames == indices.size())
            std::cerr << '\n';
    }

    void fail(const std::string& why, const std::string& renderer = "") {
        const std::lock_guard lock(printing);
        if (failure.empty())
            failure = why;
        if (!renderer.empty())
            rendererText = renderer;
        failed = true;
    }

    void renderedOn(const std::string& renderer) {
        const std::lock_guard lock(printing);
        rendererText = renderer;
    }

    [[nodiscard]] std::size_t frames() const { return finished; }
    [[nodiscard]] const std::string& why() const { return failure; }
    [[nodiscard]] const std::string& renderer() const { return rendererText; }

    const Options& options;

private:
    std::vector<std::size_t> indices;
    bool terminal;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> failed{false};
    std::mutex printing;
    std::string failure;
    std::string rendererText;
};

tovra::HeadlessContext::Settings contextSettings(const Options& options) {
    tovra::HeadlessContext::Settings settings;
    settings.major = 3;
    settings.minor = 3;
    settings.profile = tovra::HeadlessContext::Profile::CORE;
    settings.device = options.device;
    return settings;
}

/// One thread: a context of its own, the scene on it, poses taken until none is left.
void renderPoses(Work& work, const tovra::TextureBuffer& picture) {
    try {
        const Options& options = work.options;
        const tovra::HeadlessContext context(contextSettings(options));
        work.renderedOn(context.renderer());
        tovra::render::Scene scene(picture, options.width, options.height, options.assets);
        const std::vector<std::pair<std::string, std::string>> common = {
            {"Software", "tovra-render (tovra " TOVRA_VERSION ")"},
            {"GL_RENDERER", context.renderer()},
            {"GL_VERSION", context.version()},
            {"tovra version", TOVRA_VERSION},
        };
        while (const std::optional<std::size_t> index = work.take()) {
            const Pose& pose = options.poses[*index];
            const std::vector<std::uint8_t> pixels = scene.render(pose);
            std::ostringstream where;
            where << *index << ": position " << pose.position.x << ' ' << pose.position.y << ' '
                  << pose.position.z << ", target " << pose.target.x << ' ' << pose.target.y << ' '
                  << pose.target.z;
            auto texts = common;
            texts.emplace_back("Pose", where.str());
            writeFile(
                options.out / fileName(*index),
                tovra::render::withTextChunks(
                    tovra::render::encodePng(options.width, options.height, pixels.data()), texts));
            work.done();
        }
    } catch (const std::exception& error) {
        work.fail(error.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "tovra-render: " << error.what() << '\n' << usage;
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::size_t> indices = tovra::render::posesOf(options.shard, options.poses.size());
    const int threads =
        std::max(1, std::min<int>(options.threads, static_cast<int>(indices.size())));
    Work work(options, std::move(indices));
    try {
        // One context on this thread for the whole run, before the workers make theirs: it
        // says at once when the device asked is not there, and it keeps the display
        // initialised to the end, so the workers' contexts never initialise it again.
        static const tovra::HeadlessContext& keeper =
            *new tovra::HeadlessContext(contextSettings(options));
        work.renderedOn(keeper.renderer());
        std::filesystem::create_directories(options.out);
        // Loaded once, here: every thread uploads the same decoded pixels.
        tovra::TextureBuffer picture;
        picture.load(options.assets / "textures/Brass_Warden_Armored.png", true);
        std::vector<std::thread> workers;
        workers.reserve(static_cast<std::size_t>(threads));
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([&work, &picture] { renderPoses(work, picture); });
        for (std::thread& worker : workers)
            worker.join();
    } catch (const std::exception& error) {
        work.fail(error.what());
    }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "tovra-render: " << work.frames() << " frames in " << std::fixed
              << std::setprecision(3) << seconds << " s, " << std::setprecision(2)
              << (seconds > 0 ? static_cast<double>(work.frames()) / seconds : 0.0)
              << " frames per second (" << threads << (threads == 1 ? " thread" : " threads")
              << ", shard " << options.shard.index << '/' << options.shard.count;
    if (!work.renderer().empty())
        std::cout << ", " << work.renderer();
    std::cout << ")" << std::endl;
    if (!work.why().empty()) {
        std::cerr << "tovra-render: " << work.why() << std::endl;
        return 1;
    }
    return 0;
}
