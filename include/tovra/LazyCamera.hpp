#pragma once

#include <glm/mat4x4.hpp>

#include <tovra/Camera.hpp>

namespace tovra {

/// What `Target`, `View` and `Walkaround` share: the cached view and projection matrices, the
/// marks of which one is stale, and the requests that bring them up to date. `Derived` names
/// the camera and supplies `recomputeView()` and `recomputeProjection()`, which write
/// `viewMatrix` and `projectionMatrix` from its own values; its setters store a value and call
/// `markView()` or `markProjection()`, nothing more. Makes no GL call.
///
/// A class template, so that a camera's recomputation is compiled into each request for a
/// matrix (docs/performance.md): there is no source file behind it.
template <class Derived>
class LazyCamera : public Camera {
public:
    /// Adds `flags` (1 view, 2 projection) to the pending recomputations and performs them all.
    /// Always inlined, like the requests that call it: a recomputation costs what the same glm
    /// calls written at the caller would, and adds their code to each place that asks for a
    /// matrix.
    void update(unsigned char flags) const;

    // Final and inline: on a camera of known type a request is a direct call, and with nothing
    // pending it costs one test of the flags.
    [[nodiscard, gnu::always_inline]] const glm::mat4& view() const final {
        if (dirty != 0)
            update(0);
        return viewMatrix;
    }
    [[nodiscard, gnu::always_inline]] const glm::mat4& projection() const final {
        if (dirty != 0)
            update(0);
        return projectionMatrix;
    }

protected:
    LazyCamera() = default;
    LazyCamera(const LazyCamera&) = default;
    LazyCamera& operator=(const LazyCamera&) = default;

    void markView() noexcept { dirty |= 1; }
    void markProjection() noexcept { dirty |= 2; }

    // Written by the const requests.
    mutable glm::mat4 viewMatrix{1.0f};
    mutable glm::mat4 projectionMatrix{1.0f};

private:
    mutable unsigned char dirty = 0;
};

template <class Derived>
[[gnu::always_inline]] inline void LazyCamera<Derived>::update(unsigned char flags) const {
    dirty |= flags;
    if (dirty == 0)
        return;
    const auto& camera = static_cast<const Derived&>(*this);
    if (dirty & 1)
        camera.recomputeView();
    if (dirty & 2)
        camera.recomputeProjection();
    dirty = 0;
}

} // namespace tovra
