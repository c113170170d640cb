#pragma once

#include <GL/glew.h>

namespace tovra {

/// The interface of every wrapper of one bindable GL object.
///
/// It declares no virtual destructor: objects are never destroyed through it, and each
/// concrete class declares its own.
class Buffer {
public:
    /// Makes the object current at its GL binding point.
    virtual void bind() const = 0;
    /// Releases the binding, if this object holds it.
    virtual void unbind() const = 0;
    /// The GL name owned by the object; 0 means none.
    [[nodiscard]] virtual GLuint identifier() const = 0;

protected:
    Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
    ~Buffer() = default;
};

} // namespace tovra
