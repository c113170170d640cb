/*
 * Puts into words why a program cannot set a uniform by a given name. absentUniform is meant for a
 * name already known to be missing, and its tests run from what the program's own maps tell to
 * what its source files show; the first that fits gives the reason. Files are opened only when the
 * maps explain nothing. structRefusal handles a name that stands for a struct, whose members are
 * the real uniforms.
 */
#include "detail/UniformNames.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "detail/ShaderText.hpp"

namespace tovra::detail {

namespace {

/// Whether `key` is `base` itself or goes on from it with an element or a member.
bool extends(const std::string& key, const std::string& base) {
    // The next character is checked so that "light" covers "light.pos" and "light[0]" but not
    // "lights".
    return key.starts_with(base) &&
           (key.size() == base.size() || key[base.size()] == '[' || key[base.size()] == '.');
}

} // namespace

std::optional<std::pair<std::size_t, GLint>> elementOf(const std::string& name) {
    // The last bracket counts: "a[1].b[2]" gives position 6 and index 2. The size test below
    // refuses "a[]".
    const std::size_t open = name.rfind('[');
    if (open == std::string::npos || name.back() != ']' || open + 2 >= name.size())
        return std::nullopt;
    const char* const first = name.data() + open + 1;
    const char* const last = name.data() + name.size() - 1;
    GLint index = 0;
    const auto [end, failure] = std::from_chars(first, last, index);
    // from_chars would take "-1" and "01", which are not how an element name is written; "0"
    // itself is allowed.
    const bool digits = *first >= '0' && *first <= '9' && (*first != '0' || last - first == 1);
    if (!digits || failure != std::errc{} || end != last)
        return std::nullopt;
    return std::pair{open, index};
}

std::string absentUniform(const UniformNames& names, const std::string& name) {
    std::string files;
    for (const auto& file : names.stages)
        files += (files.empty() ? "" : ", ") + file.string();
    const std::string text = "Program " + std::to_string(names.program) + " (" +
                             (files.empty() ? std::string("no stage attached") : files) +
                             ") has no active uniform \"" + name + "\": ";
    // With no stage (killed, or never linked) nothing is active, whatever names were kept.
    if (names.stages.empty())
        return text + "the program has no linked stage (attach its stages and link it)";
    // The name is absent, so a well-formed index into a known array must lie past its end.
    if (const auto element = elementOf(name))
        if (const auto array = names.arrays.find(name.substr(0, element->first));
            array != names.arrays.end())
            return text + "the array has " + std::to_string(array->second) + " elements";
    // "lights[2].pos" gives "lights".
    const std::string base = name.substr(0, name.find_first_of("[."));
    const bool baseActive =
        std::any_of(names.uniforms.begin(), names.uniforms.end(),
                    [&](const auto& entry) { return extends(entry.first, base); });
    if (!base.empty() && baseActive)
        return text + "\"" + base + "\" is active, but has no member or element of this name";
    for (const auto& file : names.files)
        if (const std::string block = blockDeclaring(file, base); !block.empty()) {
            std::string why = text;
            why += "it is a member of the uniform block \"" + block + "\" declared in ";
            why += file.string();
            why += ": a block's members are set through its buffer (UniformBuffer)";
            return why;
        }
    for (const auto& file : names.files)
        if (declaresUniform(file, base))
            return text + "it is declared in " + file.string() +
                   " but not active (the compiler removed it as unused)";
    return text + "no shader of the program declares it (unknown)";
}

std::optional<std::string> structRefusal(GLuint program,
                                         const std::unordered_map<std::string, GLuint>& uniforms,
                                         const std::string& name) {
    std::vector<std::string> members;
    // Strictly longer, so that a plain uniform called `name` is not taken for its own member.
    for (const auto& entry : uniforms)
        if (entry.first.size() > name.size() && extends(entry.first, name))
            members.push_back(entry.first);
    if (members.empty() || name.empty())
        return std::nullopt;
    // The map has no fixed order; sorting keeps the text the same for the same program. With 8
    // members six are listed, then " and 2 more".
    std::sort(members.begin(), members.end());
    std::string list;
    for (std::size_t i = 0; i < std::min<std::size_t>(members.size(), 6); ++i)
        list += (i == 0 ? "" : ", ") + members[i];
    if (members.size() > 6)
        list += " and " + std::to_string(members.size() - 6) + " more";
    return "Cannot set uniform \"" + name + "\" of program " + std::to_string(program) +
           ": it is a struct or an array of structs, which GL sets member by member: " + list + ".";
}

} // namespace tovra::detail
