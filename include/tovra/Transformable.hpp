#pragma once

#include <cstdint>
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tovra {

/// A model transform: a position, three rotation angles in degrees, a free rotation about any
/// axis, a scaling and a rotation pivot, handed out as the model matrix
/// T(position) · T(origin) · Rz · Ry · Rx · Q · T(−origin) · S. Q, the free rotation, is a
/// quaternion, the identity until an axis is given to `setRotation` or `rotate`; while it is,
/// the matrix is composed exactly as without it.
///
/// Mutators only store the new component and mark the matrix stale; `model()` recomposes it on
/// the next request, once, however many changes came before. Makes no GL call.
///
///     tovra::Transformable box({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
///     box.rotate(45.0f, tovra::Transformable::Y);
///     box.rotate(30.0f, glm::vec3(1.0f, 1.0f, 0.0f));   // any axis
///     program.setUniform("uModel", box.model());
class Transformable {
public:
    /// A bit mask of rotation axes; any combination of the bits is valid (0 selects none).
    enum Axis : std::uint8_t { X = 1, Y = 2, Z = 4 };

    /// Starts current with `matrix`, which `model()` returns until the first change; the
    /// components start at position 0, rotation 0, scaling 1 and origin 0.
    explicit Transformable(const glm::mat4& matrix);
    /// Starts stale: the first `model()` composes the matrix from these components, with no
    /// rotation and a scaling of 1.
    Transformable(const glm::vec3& position, const glm::vec3& origin);
    Transformable(const Transformable& other);
    /// Binds to temporaries and copies exactly like the copy constructor.
    Transformable(const Transformable&& other) noexcept;
    /// Declared because the constructor above, a move constructor to the language, would
    /// otherwise delete the implicit copy assignment.
    Transformable& operator=(const Transformable& other) = default;
    virtual ~Transformable() = default;

    void setPosition(const glm::vec3& position);
    /// Sets the angle, in degrees, of every axis selected in `axis`; the others keep theirs.
    void setRotation(float angle, Axis axis);
    void setScaling(const glm::vec3& scaling);
    void move(const glm::vec3& offset);
    /// Adds `angle`, in degrees, to every axis selected in `axis`.
    void rotate(float angle, Axis axis);
    /// Makes the rotation `angle` degrees about `axis` (any length but 0), and only that: Q
    /// becomes that rotation and the three angles become 0. Throws `std::invalid_argument`,
    /// changing nothing, when `axis` is zero or not finite.
    void setRotation(float angle, const glm::vec3& axis);
    /// Turns further by `angle` degrees about `axis`, taken in the object's own frame (after
    /// the current free rotation, as `glm::rotate(model, angle, axis)` turns a matrix):
    /// Q becomes Q · rotation(angle, axis). The three angles are kept. Costs a quaternion
    /// product; the matrix waits for `model()`. Throws `std::invalid_argument`, changing
    /// nothing, when `axis` is zero or not finite.
    void rotate(float angle, const glm::vec3& axis);
    /// Adds `amount` to the scaling component by component: it does not multiply.
    void scale(const glm::vec3& amount);

    /// The model matrix, recomposed first if a component changed since the last request.
    /// Inline, so that a request with nothing changed costs one test of the flag.
    [[nodiscard]] virtual const glm::mat4& model() const {
        if (dirty)
            compose();
        return modelMatrix;
    }

    [[nodiscard]] const glm::vec3& getPosition() const noexcept { return position; }
    /// The angles in degrees about x, y and z.
    [[nodiscard]] const glm::vec3& getRotation() const noexcept { return rotation; }
    /// The free rotation Q, a unit quaternion (the identity until an axis was given).
    [[nodiscard]] const glm::quat& getOrientation() const noexcept { return orientation; }
    [[nodiscard]] const glm::vec3& getScaling() const noexcept { return scaling; }
    [[nodiscard]] const glm::vec3& getOrigin() const noexcept { return origin; }

private:
    /// Recomposes the matrix from the components and marks it current.
    void compose() const;
    /// `compose` with the free rotation Q.
    [[gnu::noinline]] void composeTurned() const;

    mutable glm::mat4 modelMatrix;
    glm::vec3 position;
    glm::vec3 rotation;
    glm::vec3 scaling;
    glm::vec3 origin;
    glm::quat orientation;
    /// Whether Q may differ from the identity.
    bool turned;
    mutable bool dirty;
};

/// The axes common to both masks; non-zero (true) when they share one.
[[nodiscard]] constexpr Transformable::Axis operator&(Transformable::Axis a,
                                                      Transformable::Axis b) noexcept {
    return static_cast<Transformable::Axis>(static_cast<std::uint8_t>(a) &
                                            static_cast<std::uint8_t>(b));
}

} // namespace tovra
