#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tovra {

/// A model transform: a position, three rotation angles in degrees, a scaling and a rotation
/// pivot, handed out as the model matrix T(position) · T(origin) · Rz · Ry · Rx · T(−origin) · S.
///
/// Mutators only store the new component and mark the matrix stale; `model()` recomposes it on
/// the next request, once, however many changes came before. Makes no GL call.
///
///     tovra::Transformable box({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
///     box.rotate(45.0f, tovra::Transformable::Y);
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
    [[nodiscard]] const glm::vec3& getScaling() const noexcept { return scaling; }
    [[nodiscard]] const glm::vec3& getOrigin() const noexcept { return origin; }

private:
    /// Recomposes the matrix from the components and marks it current.
    void compose() const;

    mutable glm::mat4 modelMatrix;
    glm::vec3 position;
    glm::vec3 rotation;
    glm::vec3 scaling;
    glm::vec3 origin;
    mutable bool dirty;
};

/// The axes common to both masks; non-zero (true) when they share one.
[[nodiscard]] constexpr Transformable::Axis operator&(Transformable::Axis a,
                                                      Transformable::Axis b) noexcept {
    return static_cast<Transformable::Axis>(static_cast<std::uint8_t>(a) &
                                            static_cast<std::uint8_t>(b));
}

} // namespace tovra
