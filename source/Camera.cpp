#include <tovra/Camera.hpp>

namespace tovra {

// Defined here so that the interface's virtual table has one home.
Camera::~Camera() = default;

} // namespace tovra
