// The operations that make a headless context of their own, beside the one the driver runs on.
#include <EGL/egl.h>
#include <optional>
#include <string>
#include <vector>

#include <tovra/HeadlessContext.hpp>

#include "Operations.hpp"

namespace tovra::test::faults {

namespace {

/// A second context made and released while the driver's is current: after any fault the
/// driver's context is current again, and a context that was made was current while it lived.
class HeadlessContextOperation : public Operation {
public:
    void setUp() override { before = eglGetCurrentContext(); }
    void run() override {
        made.reset();
        const HeadlessContext context(3, 3);
        made = eglGetCurrentContext();
    }
    [[nodiscard]] std::vector<std::string> documented() const override {
        return {"HeadlessContext: cannot make an OpenGL *"};
    }
    [[nodiscard]] std::string checkDone() const override {
        std::string problems;
        if (!made || *made == EGL_NO_CONTEXT || *made == before)
            problems += "the new context was not current while it lived; ";
        if (eglGetCurrentContext() != before)
            problems += "the driver's context is not current again; ";
        return problems;
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        return eglGetCurrentContext() == before ? "" : "the driver's context is not current; ";
    }
    void tearDown() override {}

private:
    EGLContext before = EGL_NO_CONTEXT;
    std::optional<EGLContext> made;
};

} // namespace

void addContextOperations(Operations& table) {
    table.push_back({"HeadlessContextConstruct", [] {
                         return std::make_unique<HeadlessContextOperation>();
                     }});
}

} // namespace tovra::test::faults
